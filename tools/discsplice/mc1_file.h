#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

namespace discsplice {

// An mc1 file: an entry count at byte 0 and entry names, zero-terminated, at 16 + 32 * j.
inline constexpr std::uint64_t Mc1FirstEntry = 16;
inline constexpr std::uint64_t Mc1EntryBytes = 32;
inline constexpr std::uint8_t Mc1Mark = '_';  // first byte of an entry the game no longer takes

// Overwrites with "_" the first byte of every entry that names an added file, unless it is one already.
// Entries are looked at only while their name starts inside the file, and a name whose zero byte is
// missing before the file's end is left alone. True when an entry was marked.
bool markMc1Entries(std::span<std::uint8_t> mc1, const std::set<std::string, std::less<>>& addedNames);

}  // namespace discsplice
