/*
 * Turns a 16-bit frame buffer in guest memory into a PNG on disk. saveFrameBufferPng looks the
 * buffer up, has it expanded to packed 8-bit RGB and passes that to libpng through a C file
 * handle. A failed lookup, open, write or rename comes back as false.
 */
#include "snapshots/frame_png.h"

#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <vector>

#include <png.h>

#include "core/little_endian.h"
#include "firmware/guest_memory.h"

namespace host {
namespace {

constexpr uint32_t StridePixels = 512;

// Red in bits 0-4, green 5-9, blue 10-14; the alpha bit does not reach the screen.
std::vector<uint8_t> screenRgb(const uint8_t* buffer) {
    std::vector<uint8_t> rgb;
    rgb.reserve(ScreenWidth * ScreenHeight * 3);
    for (uint32_t y = 0; y < ScreenHeight; ++y) {
        for (uint32_t x = 0; x < ScreenWidth; ++x) {
            // Rows start 512 pixels apart though only 480 are read, so row 1 begins at byte 1024.
            const uint32_t pixel = parlando::readU16(buffer + (y * StridePixels + x) * 2);
            for (uint32_t shift : {0u, 5u, 10u}) {
                const uint32_t level = pixel >> shift & 31;
                // Repeating the top bits at the bottom spreads 0-31 over the full 0-255: 31 gives
                // 248 | 7 = 255, 16 gives 128 | 4 = 132.
                rgb.push_back(uint8_t(level << 3 | level >> 2));
            }
        }
    }
    return rgb;
}

bool writePng(std::FILE* file, const std::vector<uint8_t>& rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Errors in the libpng calls below land here, so both pointers are set beforehand and one
    // cleanup also covers failed creation.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {  // libpng reports errors by this jump
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < ScreenHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * ScreenWidth * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool saveFrameBufferPng(uint32_t frameBufferAddress, const std::filesystem::path& path) {
    const uint8_t* buffer = standin::guestBytes(frameBufferAddress, StridePixels * ScreenHeight * 2);
    if (buffer == nullptr) return false;
    const std::vector<uint8_t> rgb = screenRgb(buffer);
    const std::filesystem::path partial = path.string() + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = writePng(file, rgb);
    std::error_code renamed, ignored;
    // fclose comes first so that the handle is closed even after a failed write, and so that data
    // it cannot flush stops the rename.
    if (std::fclose(file) == 0 && written) std::filesystem::rename(partial, path, renamed);
    else renamed = std::make_error_code(std::errc::io_error);
    if (renamed) std::filesystem::remove(partial, ignored);
    return !renamed;
}

}  // namespace host
