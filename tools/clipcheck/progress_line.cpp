/*
 * Redraws one terminal line in place; shown_ records that a line stands there, which lets the
 * first call past the interval test and keeps clear() silent when nothing was drawn.
 */
#include "progress_line.h"

namespace clipcheck {
namespace {

constexpr auto Interval = std::chrono::milliseconds(100);
constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

void ProgressLine::show(size_t done, size_t total) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < Interval) return;
    last_ = now;
    shown_ = true;
    stream_ << EraseLine << "checked " << done << " of " << total << " clips" << std::flush;
}

void ProgressLine::clear() {
    if (!shown_) return;
    stream_ << EraseLine << std::flush;
    shown_ = false;
}

}  // namespace clipcheck
