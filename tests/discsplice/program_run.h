#pragma once

#include <string>
#include <vector>

namespace disctest {

struct RunResult {
    int status = -1;
    std::string output;  // standard output, line ends as "\n"
};

// Runs the built program: the command prefix in DISCSPLICE_CMD when set (for example
// "wine /path/discsplice.exe"), else discsplice from the build's bin folder.
RunResult runDiscsplice(const std::vector<std::string>& args);

}  // namespace disctest
