#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "image_stream.h"

namespace discsplice {

// The whole run of `discsplice iso dir_scns`; args are the command line without the program name.
// Returns the exit status: 0 for the usage text and a completed run, 1 after any error line.
int run(const std::vector<std::string>& args, std::ostream& out, const ImageOpener& openImage);

}  // namespace discsplice
