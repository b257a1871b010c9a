// One run of clipcheck from its arguments (without the program's name) to its status: 0 when every
// clip plays and every voice code has its clip, 1 when not, 2 for arguments it cannot use.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace clipcheck {

inline constexpr int StatusPasses = 0;
inline constexpr int StatusFindings = 1;
inline constexpr int StatusBadArguments = 2;

// `progress` gets the progress line when `terminal` says it is one.
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& progress, bool terminal);

}  // namespace clipcheck
