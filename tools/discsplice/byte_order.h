/*
 * Reads and writes 32-bit integers at byte offsets in either byte order, whatever the host's own
 * order.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "little_endian.h"

namespace discsplice {

using byte_order::readLe16;
using byte_order::readLe32;

// Callers check that the four bytes lie inside the span.
inline std::uint32_t readBe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The casts come before the shifts: a bare byte would promote to signed int, and 0x80 << 24
    // would reach its sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) << 24 | static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | static_cast<std::uint32_t>(bytes[offset + 3]);
}

// The caller keeps offset + 3 inside the span; 0x12345678 is stored as 78 56 34 12.
inline void writeLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace discsplice
