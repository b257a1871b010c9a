// File names in the system's narrow code page. On Windows the file system speaks UTF-16 and
// the command line and console speak the ANSI code page; elsewhere a name is its bytes and
// passes unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace code_page {

// A command-line argument, which arrives in the code page.
std::filesystem::path pathFromArgument(const char* argument);

// The name in the code page, or nothing when the code page cannot spell it exactly (no
// stand-in character, no look-alike): such a name must never be taken for another file's.
std::optional<std::string> exactNarrow(const std::filesystem::path& path);

// For messages only: characters the code page lacks come out as its default character.
std::string displayNarrow(const std::filesystem::path& path);

// Standard output writes its bytes unchanged, so every line ends in "\n" on every system and a
// run's output is the same byte for byte wherever it ran.
void exactStandardOutput();

}  // namespace code_page
