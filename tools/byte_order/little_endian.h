// Little-endian fields of the files the tools read, byte by byte so that neither alignment nor
// the machine's byte order matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace byte_order {

inline std::uint16_t readLe16(const std::uint8_t* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

inline std::uint32_t readLe32(const std::uint8_t* bytes) {
    return std::uint32_t(readLe16(bytes)) | std::uint32_t(readLe16(bytes + 2)) << 16;
}

// Callers check that the bytes lie inside the span.
inline std::uint16_t readLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return readLe16(bytes.data() + offset);
}

inline std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return readLe32(bytes.data() + offset);
}

}  // namespace byte_order
