// The sound of a video: the channel's blocks placed at the times they were played, silence
// between them, all at one rate. Blocks at another rate are resampled (libswresample).
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/audio.h"

struct SwrContext;

namespace video {

inline constexpr uint32_t TrackRate = 48000;

class AudioTrack {
public:
    // `origin`: the stand-in's time at which the track begins.
    explicit AudioTrack(standin::Nanoseconds origin);
    ~AudioTrack();
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    // A block the channel played; blocks come in the order played. Throws std::runtime_error
    // when the resampler fails.
    void add(const standin::CapturedBlock& block);
    // Nothing plays before `time`: the track is silent up to there.
    void silentUntil(standin::Nanoseconds time);
    // Flushes the resampler, then pads with silence or cuts so that `frames` frames were made.
    void finish(uint64_t frames);

    // Interleaved stereo frames made and not yet taken, from frame taken() of the track on.
    const std::vector<int16_t>& pending() const { return pending_; }
    void take(size_t frames);
    uint64_t taken() const { return taken_; }

private:
    uint64_t made() const { return taken_ + pending_.size() / 2; }
    uint64_t frameAt(standin::Nanoseconds time) const;
    void endRun();
    void startRun(uint32_t rate);
    void resample(const int16_t* samples, size_t frames);

    standin::Nanoseconds origin_;
    SwrContext* resampler_ = nullptr;
    uint32_t runRate_ = 0;                // rate of the blocks the resampler takes now; 0: none
    standin::Nanoseconds runEnd_ = 0;     // when the last block of the run ends
    std::vector<int16_t> pending_;
    uint64_t taken_ = 0;
};

}  // namespace video
