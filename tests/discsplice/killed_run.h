#pragma once

#include <string>
#include <vector>

namespace disctest {

struct KilledRun {
    int writeCalls = 0;   // write-type system calls the program made (or was about to make)
    bool killed = false;  // SIGKILL ended it
    int status = -1;      // exit status when it was not killed
};

// Runs the built program under ptrace, standard output discarded. With killBefore k > 0 it is
// killed by SIGKILL when it is about to make its k-th write-type system call, which does not
// happen: the image is then exactly as a kill between two of its system calls leaves it.
KilledRun runKilledBefore(const std::vector<std::string>& args, int killBefore);

}  // namespace disctest
