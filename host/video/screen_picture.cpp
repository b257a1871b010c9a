/*
 * Turns a screen of 16-bit pixels into the Y, U and V planes of a picture. convertScreen walks the
 * screen two rows at a time, leaves out the pairs the picture already holds and passes the others
 * to convertRowPair. Colours come from a table computed once, so no pixel costs floating-point
 * work.
 */
#include "video/screen_picture.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/little_endian.h"

namespace video {
namespace {

// The Y, U and V of each of the 32768 colours, channels widened to 8 bits as the saved screens are.
struct ColourTable {
    std::array<uint8_t, 32768> y, u, v;

    ColourTable() {
        for (uint32_t colour = 0; colour < 32768; ++colour) {
            const double r = widened(colour), g = widened(colour >> 5), b = widened(colour >> 10);
            // The weights are for channels up to 255, hence the division. White gives Y 16 + 219 =
            // 235; pure red gives Y 81, U 90 and V 240.
            y[colour] = level(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
            u[colour] = level(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
            v[colour] = level(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
        }
    }
    static double widened(uint32_t bits) {
        const uint32_t level = bits & 0x1F;
        // The top bits fill the low ones, so 31 becomes 248 + 7 = 255 and 16 becomes 128 + 4 =
        // 132.
        return double(level << 3 | level >> 2);
    }
    static uint8_t level(double value) { return uint8_t(std::lround(value)); }
};

const ColourTable& table() {
    static const ColourTable colours;
    return colours;
}

// Bit 15 is masked off because it would index past the table's 32768 entries.
uint16_t pixel(const uint8_t* row, int x) { return uint16_t(parlando::readU16(row + 2 * x) & 0x7FFF); }

// Two rows of the screen into two rows of luma and one of each chroma.
void convertRowPair(const uint8_t* top, const uint8_t* bottom, int width, const PlanarPicture& picture, int pair) {
    const ColourTable& colours = table();
    uint8_t* yTop = picture.planes[0] + 2 * pair * picture.strides[0];
    uint8_t* yBottom = yTop + picture.strides[0];
    uint8_t* u = picture.planes[1] + pair * picture.strides[1];
    uint8_t* v = picture.planes[2] + pair * picture.strides[2];
    for (int x = 0; x < width; x += 2) {
        const uint16_t a = pixel(top, x), b = pixel(top, x + 1), c = pixel(bottom, x), d = pixel(bottom, x + 1);
        yTop[x] = colours.y[a];
        yTop[x + 1] = colours.y[b];
        yBottom[x] = colours.y[c];
        yBottom[x + 1] = colours.y[d];
        // Adding 2 rounds to nearest: 90, 90, 90 and 128 give 400 / 4 = 100.
        u[x / 2] = uint8_t((colours.u[a] + colours.u[b] + colours.u[c] + colours.u[d] + 2) / 4);
        v[x / 2] = uint8_t((colours.v[a] + colours.v[b] + colours.v[c] + colours.v[d] + 2) / 4);
    }
}

}  // namespace

void convertScreen(const std::vector<uint8_t>& screen, const std::vector<uint8_t>* previous, int width, int height,
                   const PlanarPicture& picture) {
    const size_t rowBytes = size_t(width) * 2;
    for (int pair = 0; pair < height / 2; ++pair) {
        const size_t at = 2 * size_t(pair) * rowBytes;
        // A skipped pair keeps what the planes hold, so they must still contain `previous` as
        // converted.
        if (previous != nullptr && std::memcmp(screen.data() + at, previous->data() + at, 2 * rowBytes) == 0) continue;
        convertRowPair(screen.data() + at, screen.data() + at + rowBytes, width, picture, pair);
    }
}

}  // namespace video
