/*
 * Keeps the queue as two counters, the next update and the samples left, and derives moments from
 * them in whole numbers. A sample's position counts from boot: the updates so far times one
 * update's share, plus the samples queued ahead. runUntil must come first, since waitEnd and push
 * work from the counters it leaves.
 */
#include "firmware/audio_queue.h"

#include <algorithm>

namespace standin {
namespace {

constexpr uint64_t MixRate = 44100;
constexpr uint64_t FramesPerUpdate = 64;

Nanoseconds updateTime(uint64_t update) {
    return Nanoseconds(update * FramesPerUpdate * uint64_t(NanosecondsPerSecond) / MixRate);
}

// The first update after `time`.
uint64_t updateAfter(Nanoseconds time) {
    // Only an estimate, as updateTime rounds down: at 1451247 ns, the time of update 1, it gives
    // 1, and the second loop raises that to 2.
    uint64_t update = uint64_t(time) * MixRate / (FramesPerUpdate * uint64_t(NanosecondsPerSecond)) + 1;
    while (update > 1 && updateTime(update - 1) > time) --update;
    while (updateTime(update) <= time) ++update;
    return update;
}

}  // namespace

void MixerQueue::setRate(uint32_t rate) { samplesPerUpdate_ = uint32_t(2 * FramesPerUpdate * rate / MixRate); }

void MixerQueue::runUntil(Nanoseconds now) {
    const uint64_t next = updateAfter(now);
    if (next <= nextUpdate_) return;
    // The minimum keeps the unsigned count from wrapping when the updates could take more than is
    // queued.
    queuedSamples_ -= std::min(queuedSamples_, (next - nextUpdate_) * samplesPerUpdate_);
    nextUpdate_ = next;
}

Nanoseconds MixerQueue::waitEnd() const {
    const uint64_t frames = queuedSamples_ / 2;
    // 100 queued frames need two updates, so the wait ends at nextUpdate_ + 1.
    const uint64_t updates = std::max<uint64_t>(1, (frames + FramesPerUpdate - 1) / FramesPerUpdate);
    return updateTime(nextUpdate_ + updates - 1);
}

BlockTimes MixerQueue::push(uint32_t frames) {
    const uint64_t first = position(nextUpdate_) + queuedSamples_;
    queuedSamples_ += 2 * uint64_t(frames);
    return {timeOf(first), timeOf(first + 2 * uint64_t(frames))};
}

// Inside an update's share, the samples are spread evenly over its 64 frames of output.
Nanoseconds MixerQueue::timeOf(uint64_t position) const {
    const uint64_t update = position / samplesPerUpdate_;
    const Nanoseconds at = updateTime(update);
    return at + (updateTime(update + 1) - at) * Nanoseconds(position % samplesPerUpdate_) / samplesPerUpdate_;
}

}  // namespace standin
