/*
 * Builds one continuous 48000 Hz stereo track from timed blocks. Blocks that follow each other at
 * one rate form a run and share a resampler, which keeps its state across their borders; a gap or
 * a new rate flushes it and pads with silence. Positions count from the origin, over frames taken
 * as well as pending.
 */
#include "video/audio_track.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace video {
namespace {

using standin::Nanoseconds;
using standin::NanosecondsPerSecond;

// The channel times its blocks in whole nanoseconds; a block that starts within this of the
// last one's end continues it.
constexpr Nanoseconds Continuous = 1000;

Nanoseconds blockDuration(const standin::CapturedBlock& block) {
    return Nanoseconds(block.samples.size() / 2) * NanosecondsPerSecond / block.rate;
}

}  // namespace

AudioTrack::AudioTrack(Nanoseconds origin) : origin_(origin) {}

AudioTrack::~AudioTrack() { swr_free(&resampler_); }

uint64_t AudioTrack::frameAt(Nanoseconds time) const {
    if (time <= origin_) return 0;
    // Rounds to the nearest frame: 10417 ns past the origin is 0.500016 frames and gives 1. The
    // product needs 128 bits, since 64 would overflow after about 53 hours.
    return uint64_t((__int128(time - origin_) * TrackRate + NanosecondsPerSecond / 2) / NanosecondsPerSecond);
}

void AudioTrack::add(const standin::CapturedBlock& block) {
    const Nanoseconds end = block.start + blockDuration(block);
    if (end <= origin_) return;
    const bool continues = runRate_ == block.rate && block.start - runEnd_ < Continuous && runEnd_ - block.start < Continuous;
    if (!continues) {
        // The run ends before padding because the flush adds frames, and the silence needed is
        // measured from what has been made.
        endRun();
        silentUntil(block.start);
        startRun(block.rate);
    }
    // A block that began before the track did loses its first frames.
    size_t skipped = 0;
    // A block at 48000 Hz that starts 1 ms before the origin loses 48 frames.
    if (block.start < origin_) skipped = size_t(__int128(origin_ - block.start) * block.rate / NanosecondsPerSecond);
    const size_t frames = block.samples.size() / 2;
    if (skipped < frames) resample(block.samples.data() + 2 * skipped, frames - skipped);
    runEnd_ = end;
}

void AudioTrack::silentUntil(Nanoseconds time) {
    if (runRate_ != 0 && time <= runEnd_) return;
    endRun();
    const uint64_t target = frameAt(time);
    // Only ever adds: when the track is already past the target, nothing is cut.
    if (target > made()) pending_.resize(pending_.size() + 2 * size_t(target - made()), 0);
}

void AudioTrack::finish(uint64_t frames) {
    endRun();
    // Frames already taken cannot be withdrawn, so only the pending part is padded or cut.
    if (frames < taken_) return;
    pending_.resize(2 * size_t(frames - taken_), 0);
}

void AudioTrack::take(size_t frames) {
    frames = std::min(frames, pending_.size() / 2);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(2 * frames));
    // What leaves pending_ is added here, so made() stays the same and later blocks keep their
    // places.
    taken_ += frames;
}

void AudioTrack::startRun(uint32_t rate) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // the call takes it as not const
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, int(TrackRate), &stereo, AV_SAMPLE_FMT_S16,
                            int(rate), 0, nullptr) < 0 ||
        swr_init(resampler_) < 0)
        throw std::runtime_error("cannot resample audio at " + std::to_string(rate) + " Hz");
    runRate_ = rate;
}

// What the resampler still holds comes out, and the next block starts afresh.
void AudioTrack::endRun() {
    if (runRate_ == 0) return;
    resample(nullptr, 0);
    swr_free(&resampler_);
    runRate_ = 0;
}

void AudioTrack::resample(const int16_t* samples, size_t frames) {
    const int room = swr_get_out_samples(resampler_, int(frames));
    if (room < 0) throw std::runtime_error("cannot resample audio");
    const size_t at = pending_.size();
    // Makes room for the most the resampler may return, then trims to what it did return. Null
    // input drains it.
    pending_.resize(at + 2 * size_t(room));
    auto* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
    const auto* in = reinterpret_cast<const uint8_t*>(samples);
    const int made = swr_convert(resampler_, &out, room, samples == nullptr ? nullptr : &in, int(frames));
    if (made < 0) throw std::runtime_error("cannot resample audio");
    pending_.resize(at + 2 * size_t(made));
}

}  // namespace video
