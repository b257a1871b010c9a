// Writing one voice pack into the current working directory.
#pragma once

#include <ostream>
#include <string>

#include "clip_collection.h"

namespace cliphoard {

// Writes "<tag>.pak" holding `clips`. On failure prints one error line and returns
// false; the pack file is then absent or its header area reads as zeros.
bool writePack(const std::string& formatTag, const ClipList& clips, std::ostream& out);

}  // namespace cliphoard
