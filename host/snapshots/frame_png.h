// The game's frame buffers as pictures: the visible 480 x 272 pixels of a 16-bit 5551 buffer
// (stride 512) written as an RGB PNG file.
#pragma once

#include <cstdint>
#include <filesystem>

namespace host {

inline constexpr uint32_t ScreenWidth = 480;
inline constexpr uint32_t ScreenHeight = 272;

// Writes the picture through a temporary file renamed into place, so a failed write leaves no
// partial PNG behind. False when the buffer is not in guest memory or the file cannot be written.
bool saveFrameBufferPng(uint32_t frameBufferAddress, const std::filesystem::path& path);

}  // namespace host
