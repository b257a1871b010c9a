// How far a long check has come: one line on a terminal, rewritten in place at most ten times a
// second and erased at the end; nothing when the stream is no terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace clipcheck {

class ProgressLine {
public:
    ProgressLine(std::ostream& stream, bool terminal) : stream_(stream), terminal_(terminal) {}
    void show(size_t done, size_t total);
    void clear();

private:
    std::ostream& stream_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace clipcheck
