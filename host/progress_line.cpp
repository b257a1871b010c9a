/*
 * Redraws one status line in place: show limits how often it is drawn, and clear removes it before
 * other output.
 */
#include "progress_line.h"

#include <cstdio>

namespace host {
namespace {

constexpr auto Interval = std::chrono::milliseconds(100);
constexpr uint32_t FramesPerSecond = 30;
constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

void ProgressLine::show(uint32_t frames, uint64_t pages, uint64_t voiceRequests) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call, and the first after clear, draws without waiting for the interval.
    if (shown_ && now - last_ < Interval) return;
    last_ = now;
    shown_ = true;
    // Whole seconds, rounded down: 2725 frames give 90, shown as 1:30.
    const uint32_t seconds = frames / FramesPerSecond;
    char line[128];
    std::snprintf(line, sizeof line, "frame %u (%u:%02u), %llu pages, %llu voice requests", frames, seconds / 60,
                  seconds % 60, static_cast<unsigned long long>(pages), static_cast<unsigned long long>(voiceRequests));
    stream_ << EraseLine << line << std::flush;
}

void ProgressLine::clear() {
    if (!shown_) return;
    stream_ << EraseLine << std::flush;
    shown_ = false;
}

}  // namespace host
