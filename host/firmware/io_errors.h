// Error results of the file calls.
#pragma once

namespace standin {

// The top bit is set in each error code, so the cast makes it negative and distinct from a byte
// count.
inline constexpr int ErrorFileNotFound = int(0x80010002);
inline constexpr int ErrorUnknownDevice = int(0x80020321);
inline constexpr int ErrorBadDescriptor = int(0x80020323);
inline constexpr int ErrorReadOnlyDevice = int(0x8001B004);
inline constexpr int ErrorIo = int(0x80010005);

// Separate bits that combine: 0x602 writes, creates and truncates.
inline constexpr int FlagRead = 0x1;
inline constexpr int FlagWrite = 0x2;
inline constexpr int FlagAppend = 0x100;
inline constexpr int FlagCreate = 0x200;
inline constexpr int FlagTruncate = 0x400;

}  // namespace standin
