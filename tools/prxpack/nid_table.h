// The table of firmware calls a module may import: lines "library call NID", # for comments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace prxpack {

using NidTable = std::map<std::pair<std::string, uint32_t>, std::string>;  // (library, NID) -> call

NidTable readNidTable(const std::string& path);

}  // namespace prxpack
