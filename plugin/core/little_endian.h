// Little-endian fields (clip headers, font tables; the desktop stand-ins' too), read byte by byte
// so that neither alignment nor the target's byte order matters.
#pragma once

#include <cstdint>

namespace parlando {

inline uint16_t readU16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

inline uint32_t readU32(const uint8_t* bytes) { return uint32_t(readU16(bytes)) | uint32_t(readU16(bytes + 2)) << 16; }

}  // namespace parlando
