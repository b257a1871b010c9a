// Paths between the command line, the file system and the console, in the system's
// narrow code page.
#pragma once

#include <filesystem>
#include <string>

namespace cliphoard {

std::filesystem::path pathFromArgument(const char* argument);

// For messages only: files are always opened through the path itself, so a name the
// code page cannot spell is still read correctly.
std::string narrowPath(const std::filesystem::path& path);

}  // namespace cliphoard
