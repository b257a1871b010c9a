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
// A run that has not ended after timeoutSeconds (0: no limit) is stopped and reads as status 124.
RunResult runDiscsplice(const std::vector<std::string>& args, int timeoutSeconds = 0);

// True when DISCSPLICE_CMD runs a Windows build (it names a .exe file).
bool windowsProgram();

// A file name (UTF-8 here) as the program spells it in its keys and messages: a Windows build
// in the code page 1252 that scripts/test-windows.sh gives its Wine prefix, else the name's bytes.
std::string programName(const std::string& name);

}  // namespace disctest
