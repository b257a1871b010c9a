// A screen of the game's 16-bit pixels (5 bits each of red, green and blue from the low bits up)
// as the encoders take it: BT.601 limited-range Y, U and V, chroma halved both ways. Only the
// rows that differ from the screen converted before are converted again.
#pragma once

#include <cstdint>
#include <vector>

namespace video {

struct PlanarPicture {
    uint8_t* planes[3];
    int strides[3];
};

// `previous`: the screen the picture holds now, or null. Screens are `width` x `height` pixels,
// both even, rows `width * 2` bytes apart.
void convertScreen(const std::vector<uint8_t>& screen, const std::vector<uint8_t>* previous, int width, int height,
                   const PlanarPicture& picture);

}  // namespace video
