// A play request heard through the stand-in's channel: the clip whole, at its volume, and the
// voice deadline it leaves in the dialog state.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings.h"
#include "engine_rig.h"
#include "game/dialog_state.h"

using namespace engine_rig;
using parlando::dialogState;
using standin::Nanoseconds;

namespace {

struct ClipCase {
    int32_t frames;
    uint16_t channels;
    uint32_t rate;
    bool packed;  // a pack clip must be at least 2048 bytes
};

// Lets gtest name a failing parameter in words instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ClipCase& c) {
    return out << c.frames << " frames, " << c.channels << " ch, " << c.rate << " Hz" << (c.packed ? ", pack" : ", file");
}

// A mono sample goes to both sides, so {5, 6} becomes {5, 5, 6, 6}. Any channel count other than 2
// is treated as mono.
std::vector<int16_t> asStereo(const std::vector<int16_t>& samples, uint16_t channels) {
    if (channels == 2) return samples;
    std::vector<int16_t> stereo;
    for (int16_t sample : samples) stereo.insert(stereo.end(), {sample, sample});
    return stereo;
}

// The clip's frames, then silence through the rest of the half that held its last frame and
// at most two blocks more.
void expectHeardWhole(const std::vector<int16_t>& heard, const std::vector<int16_t>& clip) {
    // Keeps the comparison below from reading past the end of what was heard. A failure here
    // returns from this helper, not from the test that called it.
    ASSERT_GE(heard.size(), clip.size());
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), heard.begin())) << "the clip's frames";
    EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(clip.size()), heard.end(), [](int16_t s) { return s == 0; }));
    const auto frames = int32_t(clip.size() / 2);
    // Rounds up to whole halves. 30000 frames take 2 halves, so 30 to 32 blocks are accepted. An
    // empty clip takes none, and the bounds are then 1 and 2 blocks.
    const int32_t halves = (frames + HalfFrames - 1) / HalfFrames;
    const auto blocks = int32_t(heard.size() / 2 / BlockFrames);
    EXPECT_GE(blocks, halves * HalfFrames / BlockFrames + (frames == 0 ? 1 : 0));
    EXPECT_LE(blocks, halves * HalfFrames / BlockFrames + 2);
}

class HeardWhole : public EngineRig, public testing::WithParamInterface<ClipCase> {};

TEST_P(HeardWhole, ThenOutputStopsAndTheChannelStaysReserved) {
    const ClipCase c = GetParam();
    std::vector<int16_t> samples = stereoFrames(c.frames);
    if (c.channels == 1) samples.resize(size_t(c.frames));
    const std::string clip = wavClip(c.channels, c.rate, samples);
    if (c.packed)
        usePack({{5, wavClip(2, 44100, stereoFrames(2000, 9))}, {77, clip}});
    else
        writeStickFile("PSP/parlando/zero/wav/v77.wav", clip);
    ASSERT_TRUE(parlando::startPlayback());
    runTicks(3);
    if (c.packed)
        requestPacked(77);
    else
        requestLoose("ms0:/PSP/parlando/zero/wav/v77.wav");
    const int64_t halves = std::max(1, (c.frames + HalfFrames - 1) / HalfFrames);
    runTicks(uint32_t(halves * HalfFrames * 30 / c.rate) + 20);
    expectHeardWhole(heard(), asStereo(samples, c.channels));

    const auto blocks = standin::capturedBlocks();
    const Nanoseconds requested = 3 * standin::NanosecondsPerTick;
    // The first half is decoded a block at a time; readThread rests as long as each whole slice
    // took before it decodes the next one (a block of WAV takes less than a quarter block).
    const int32_t share = std::min(c.frames, HalfFrames);
    const int32_t rests = share / BlockFrames - (share == HalfFrames ? 1 : 0);
    const Nanoseconds firstFill = Nanoseconds(share + rests * BlockFrames) * standin::NanosecondsPerSecond /
                                  *standin::decodeRate("wav");
    // The emulator's mixer runs every 64 frames of its 44100 Hz output: it reaches the first
    // block at its first update after the decoding and rests, and each further one where the
    // one before ends.
    const Nanoseconds update = 64 * standin::NanosecondsPerSecond / 44100;
    ASSERT_FALSE(blocks.empty());
    EXPECT_GE(blocks[0].start, requested + firstFill);
    EXPECT_LE(blocks[0].start, requested + firstFill + update + 1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].rate, c.rate);
        EXPECT_EQ(blocks[i].start, blocks[0].start + Nanoseconds(i * BlockFrames) * standin::NanosecondsPerSecond / c.rate)
            << "block " << i << " follows the one before without a gap";
    }
    const size_t count = blocks.size();
    runTicks(30);
    EXPECT_EQ(standin::capturedBlocks().size(), count) << "nothing more plays";
    EXPECT_TRUE(standin::audioChannel().reserved);
    EXPECT_EQ(standin::openFileCount(), c.packed ? 1 : 0) << "the decoder was closed";
}

// The lengths sit at the edges of the ring: empty, one frame, exactly one block, one frame short
// of a half, a full half, just over one, and exactly two. The clips of 0 and 1 frames are loose
// files because they are too small for a pack.
INSTANTIATE_TEST_SUITE_P(Clips, HeardWhole,
                         testing::Values(ClipCase{0, 2, 44100, false}, ClipCase{1, 2, 44100, false},
                                         ClipCase{1600, 2, 44100, true}, ClipCase{23999, 2, 22050, true},
                                         ClipCase{24000, 2, 44100, true}, ClipCase{30000, 2, 44100, true},
                                         ClipCase{48000, 2, 48000, true}, ClipCase{50001, 1, 16000, true},
                                         ClipCase{3000, 1, 8000, false}));

struct VolumeCase {
    int32_t percent, hardware;
};

class Volume : public EngineRig, public testing::WithParamInterface<VolumeCase> {};

TEST_P(Volume, IsAppliedByTheHardwareRule) {
    const std::vector<int16_t> samples = stereoFrames(5000);
    usePack({{3, wavClip(2, 44100, samples)}});
    ASSERT_TRUE(parlando::startPlayback());
    requestPacked(3, GetParam().percent);
    runTicks(40);
    const auto blocks = standin::capturedBlocks();
    ASSERT_FALSE(blocks.empty());
    for (const auto& block : blocks) EXPECT_EQ(block.volume, GetParam().hardware);
    // Captured samples have the volume already applied, so the expected ones go through played().
    // At 0 percent they are all zero, and the block count still shows that the clip ran its
    // length.
    expectHeardWhole(heard(), played(samples, GetParam().percent));
}

// The hardware value is percent * 32768 / 100 rounded down, so 1 percent gives 327 and not 328.
INSTANTIATE_TEST_SUITE_P(Percent, Volume,
                         testing::Values(VolumeCase{100, 32768}, VolumeCase{50, 16384}, VolumeCase{1, 327},
                                         VolumeCase{0, 0}));

// A slice that keeps the processor longer than a quarter block is followed by a rest of a quarter
// block only: the first half is ready after its decoding and 14 such rests, and the refills keep
// up, so the blocks follow each other without a gap.
TEST_F(EngineRig, RestsAfterSlowSlicesLastAQuarterBlock) {
    constexpr uint32_t SlowRate = 100000;  // a block's decoding takes 16 ms
    ASSERT_TRUE(standin::setDecodeRate("wav", SlowRate));
    usePack({{3, wavClip(2, 44100, stereoFrames(60000))}});
    ASSERT_TRUE(parlando::startPlayback());
    requestPacked(3);
    runTicks(90);
    const auto blocks = standin::capturedBlocks();
    ASSERT_GE(blocks.size(), size_t(3 * HalfFrames / BlockFrames));
    const Nanoseconds rest = Nanoseconds((BlockFrames * 1000000 + 44100 - 1) / 44100 / 4) * 1000;
    const Nanoseconds firstFill = Nanoseconds(HalfFrames) * standin::NanosecondsPerSecond / SlowRate + 14 * rest;
    // From the emulator's first mixer update after the first fill on, without a gap.
    EXPECT_GE(blocks[0].start, firstFill);
    EXPECT_LE(blocks[0].start, firstFill + 64 * standin::NanosecondsPerSecond / 44100 + 1);
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].start, blocks[0].start + Nanoseconds(i * BlockFrames) * standin::NanosecondsPerSecond / 44100) << i;
}

TEST_F(EngineRig, AVolumeChangeMidClipTakesEffectAtTheNextBlock) {
    const std::vector<int16_t> samples = stereoFrames(40000);
    usePack({{3, wavClip(2, 44100, samples)}});
    ASSERT_TRUE(parlando::startPlayback());
    requestPacked(3);
    runTicks(7);
    // Blocks already handed to the channel keep the old volume, so this count is where the change
    // must appear.
    const size_t handedOver = standin::capturedBlocks().size();
    parlando::setVoiceVolume(50);
    runTicks(50);
    const auto blocks = standin::capturedBlocks();
    // Both sides of the change need several blocks, or the loop below would prove little.
    ASSERT_GT(handedOver, 2u);
    ASSERT_GT(blocks.size(), handedOver + 2);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].volume, i < handedOver ? 32768 : 16384) << i;
    // Builds what should be heard from two parts: the samples of the handed-over blocks at full
    // volume, then the remainder at half. With 7 blocks handed over the cut falls after 7 * 1600 *
    // 2 = 22400 samples.
    std::vector<int16_t> expected(samples.begin(), samples.begin() + std::ptrdiff_t(handedOver * BlockFrames * 2));
    const std::vector<int16_t> rest = played({samples.begin() + std::ptrdiff_t(expected.size()), samples.end()}, 50);
    expected.insert(expected.end(), rest.begin(), rest.end());
    expectHeardWhole(heard(), expected);
}

TEST_F(EngineRig, OpeningTheClipSetsTheVoiceDeadlineWhileTheMessageMayAdvance) {
    usePack({{3, wavClip(2, 44100, stereoFrames(30000))}, {4, wavClip(2, 22050, stereoFrames(30000))}});
    parlando::settings.WaitTimeDialogWithVoice.set(1000);
    ASSERT_TRUE(parlando::startPlayback());
    dialogState.dialogKind.set(0x55);
    runTicks(7);
    requestPacked(3);
    // Lets the engine's threads do their pending work without moving the clock, so the clip opens
    // while the counter still reads 7.
    standin::settleThreads();
    EXPECT_EQ(dialogState.voiceActive.get(), 1u);
    EXPECT_EQ(dialogState.voiceStartTick.get(), 7u);
    // The start tick, the clip's length and the wait of 1000 ms, both in ticks: 7 + 20 + 30 = 57.
    // The length of 20.4 ticks is rounded down.
    EXPECT_EQ(dialogState.voiceDeadline.get(), 7u + 30000 * 30 / 44100 + 30);

    dialogState.dialogKind.set(0);
    // Cleared by hand so that the zeros expected below show the second clip wrote neither field.
    dialogState.voiceStartTick.set(0);
    dialogState.voiceDeadline.set(0);
    runTicks(50);
    requestPacked(4);
    standin::settleThreads();
    EXPECT_EQ(dialogState.voiceActive.get(), 1u);
    EXPECT_EQ(dialogState.voiceStartTick.get(), 0u) << "no deadline for a message that does not advance by itself";
    EXPECT_EQ(dialogState.voiceDeadline.get(), 0u);
}

TEST_F(EngineRig, WaitsThatFailAreRepeated) {
    const std::vector<int16_t> samples = stereoFrames(30000);
    usePack({{3, wavClip(2, 44100, samples)}});
    ASSERT_TRUE(parlando::startPlayback());
    // The first six waits on the event flag fail. A thread that took a failure for an order, or
    // ended on it, would spoil the clip checked below.
    standin::failCall(standin::FaultCall::WaitEventFlag, 0, 6);
    requestPacked(3);
    runTicks(60);
    EXPECT_GE(standin::callCount(standin::FaultCall::WaitEventFlag), 6u);
    expectHeardWhole(heard(), samples);
}

TEST_F(EngineRig, ABlockTheChannelRefusesEndsThatClipsOutput) {
    const std::vector<int16_t> first = stereoFrames(30000, 1);
    const std::vector<int16_t> second = stereoFrames(30000, 2);
    usePack({{3, wavClip(2, 44100, first)}, {4, wavClip(2, 44100, second)}});
    ASSERT_TRUE(parlando::startPlayback());
    // Four blocks pass and the fifth is refused. The count of 4 further down shows that the engine
    // does not go on to the clip's later blocks.
    standin::failCall(standin::FaultCall::AudioOutput, 4, 1);
    requestPacked(3);
    runTicks(40);
    EXPECT_EQ(standin::capturedBlocks().size(), 4u);
    requestPacked(4);
    runTicks(60);
    const std::vector<int16_t> all = heard();
    // Skips the four blocks of the first clip. What follows must be the second clip from its first
    // frame, with nothing left over from the refused one.
    expectHeardWhole({all.begin() + 4 * BlockFrames * 2, all.end()}, second);
}

}  // namespace
