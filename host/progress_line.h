// How far a long run has come, as one line on a terminal that is rewritten in place (at most
// ten times a second); nothing at all when the stream is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace host {

class ProgressLine {
public:
    ProgressLine(std::ostream& stream, bool terminal) : stream_(stream), terminal_(terminal) {}

    void show(uint32_t frames, uint64_t pages, uint64_t voiceRequests);
    // Erases the line, so that what is printed next starts on a clean one.
    void clear();

private:
    std::ostream& stream_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace host
