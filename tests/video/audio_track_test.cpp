// The video's sound track: blocks at the times they were played, silence between them, one rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "video/audio_track.h"

using standin::CapturedBlock;
using standin::Nanoseconds;
using standin::NanosecondsPerSecond;
using video::AudioTrack;
using video::TrackRate;

namespace {

// Not zero, so a track that ignored its origin would miss the exact positions expected in the
// first test.
constexpr Nanoseconds Origin = NanosecondsPerSecond / 30;

// Samples are interleaved stereo with the same value on both sides, hence twice the frames here
// and the halving in blockEnd.
CapturedBlock block(Nanoseconds start, uint32_t rate, uint32_t frames, int16_t value) {
    return {start, rate, 0x8000, std::vector<int16_t>(2 * frames, value), start};
}

// The division rounds down to whole nanoseconds: 1102 frames at 22050 Hz last 49977324 ns.
Nanoseconds blockEnd(const CapturedBlock& b) { return b.start + Nanoseconds(b.samples.size() / 2) * NanosecondsPerSecond / b.rate; }

// First and last frame of the track that are not silent.
std::pair<size_t, size_t> sounding(const std::vector<int16_t>& samples) {
    // A silent track gives {samples.size(), 0}, with the first beyond the last.
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) first = std::min(first, i / 2), last = i / 2;
    return {first, last};
}

TEST(AudioTrack, BlocksAtTheirTimesWithSilenceBetween) {
    AudioTrack track(Origin);
    const CapturedBlock first = block(Origin + NanosecondsPerSecond / 2, TrackRate, 1600, 1000);
    const CapturedBlock second = block(blockEnd(first), TrackRate, 1600, 2000);  // continues it
    const CapturedBlock later = block(Origin + 2 * NanosecondsPerSecond, TrackRate, 1600, 3000);
    for (const CapturedBlock& b : {first, second, later}) track.add(b);
    track.finish(3 * TrackRate);
    const std::vector<int16_t>& s = track.pending();
    ASSERT_EQ(s.size(), size_t(2 * 3 * TrackRate));
    EXPECT_EQ(sounding(s).first, TrackRate / 2);
    EXPECT_EQ(s[2 * (TrackRate / 2 + 1599)], 1000);
    // The second block's start may be up to a nanosecond early from blockEnd's rounding, yet it
    // must follow frame 1599 of the first with no gap or overlap.
    EXPECT_EQ(s[2 * (TrackRate / 2 + 1600)], 2000);
    EXPECT_EQ(s[2 * (TrackRate / 2 + 3200)], 0);
    // The right-hand sample of the last frame before the later block.
    EXPECT_EQ(s[2 * (2 * TrackRate) - 1], 0);
    EXPECT_EQ(s[2 * (2 * TrackRate)], 3000);
    EXPECT_EQ(sounding(s).second, 2 * TrackRate + 1599);
}

TEST(AudioTrack, OtherRatesAreResampledWithoutGaps) {
    AudioTrack track(Origin);
    const uint32_t rate = 22050;
    CapturedBlock b = block(Origin, rate, 1102, 4000);  // 1102 frames at 22050 Hz: about 50 ms
    // The end of ten blocks laid end to end, which is also the value of b.start after the loop.
    const Nanoseconds end = blockEnd(b) + 9 * (blockEnd(b) - b.start);
    for (int i = 0; i < 10; ++i) {
        track.add(b);
        b.start = blockEnd(b);
    }
    track.finish(TrackRate);
    const auto [first, last] = sounding(track.pending());
    EXPECT_LE(first, 2u);
    const auto expectedEnd = size_t((end - Origin) * TrackRate / NanosecondsPerSecond);
    EXPECT_NEAR(double(last), double(expectedEnd), 48);
    size_t quiet = 0;  // inside the run the level holds
    // Leaves out 48 frames at each end, where the level may still rise or fall. A gap at one of
    // the nine joins would show as samples more than 40 away from 4000.
    for (size_t i = 2 * (first + 48); i < 2 * (last - 48); ++i) quiet += std::abs(track.pending()[i] - 4000) > 40;
    EXPECT_EQ(quiet, 0u);
}

TEST(AudioTrack, FinishCutsWhatOutlastsThePictures) {
    AudioTrack track(Origin);
    track.add(block(Origin - NanosecondsPerSecond / 100, TrackRate, 4800, 500));  // began 10 ms early
    track.take(100);
    track.finish(1000);
    // The limit of 1000 counts from the start of the track, so after 100 frames were taken 900
    // remain pending, although the block had 4800.
    EXPECT_EQ(track.taken() + track.pending().size() / 2, 1000u);
    // The part before the origin must not push silence in: the track already sounds at the first
    // frame left.
    EXPECT_EQ(track.pending().front(), 500);
    EXPECT_EQ(track.taken(), 100u);
}

}  // namespace
