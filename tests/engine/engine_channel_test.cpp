// The audio channel across clips: kept for the same rate, given back and reserved again for
// another, and released when the engine stops.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_rig.h"
#include "game/dialog_state.h"

using namespace engine_rig;
using standin::FaultCall;

namespace {

// Clips 1 and 2 share 22050 Hz and clip 3 has 44100 Hz, so the order of requests decides whether
// the channel can be kept. At 30 ticks a second, clips 1 and 2 last about 14 ticks and clip 3
// about 20.
class Channel : public EngineRig {
protected:
    void SetUp() override {
        EngineRig::SetUp();
        usePack({{1, wavClip(2, 22050, first)}, {2, wavClip(2, 22050, second)}, {3, wavClip(2, 44100, third)}});
        ASSERT_TRUE(parlando::startPlayback());
    }

    // Neighbouring blocks of one rate collapse into one entry, so 22050, 22050, 44100 gives two
    // entries, and a return to an earlier rate would add a third.
    std::vector<uint32_t> rates() const {
        std::vector<uint32_t> list;
        for (const auto& block : standin::capturedBlocks())
            if (list.empty() || list.back() != block.rate) list.push_back(block.rate);
        return list;
    }

    // The blocks at `rate` begin with the clip's frames.
    static void expectPlayedAt(uint32_t rate, const std::vector<int16_t>& clip) {
        // Works on a copy with the other rates removed. Everything after the clip must be silence,
        // so this holds only when a single clip was played at that rate.
        std::vector<standin::CapturedBlock> blocks = standin::capturedBlocks();
        std::erase_if(blocks, [&](const standin::CapturedBlock& b) { return b.rate != rate; });
        const std::vector<int16_t> samples = joinedSamples(blocks);
        ASSERT_GE(samples.size(), clip.size());
        EXPECT_TRUE(std::equal(clip.begin(), clip.end(), samples.begin()));
        EXPECT_TRUE(std::all_of(samples.begin() + std::ptrdiff_t(clip.size()), samples.end(), [](int16_t s) { return s == 0; }));
    }

    const std::vector<int16_t> first = stereoFrames(10000, 1);
    const std::vector<int16_t> second = stereoFrames(10000, 2);
    const std::vector<int16_t> third = stereoFrames(30000, 3);
};

TEST_F(Channel, ClipsOfOneRateShareTheChannel) {
    requestPacked(1);
    runTicks(30);
    requestPacked(2);
    runTicks(30);
    EXPECT_EQ(standin::callCount(FaultCall::AudioReserve), 1u);
    EXPECT_EQ(standin::callCount(FaultCall::AudioRelease), 0u);
    EXPECT_EQ(rates(), std::vector<uint32_t>{22050});
}

TEST_F(Channel, AnotherRateIsReservedAfresh) {
    requestPacked(1);
    runTicks(50);
    ASSERT_LT(standin::audioChannel().playingUntil, standin::clockNow()) << "the first clip has ended";
    requestPacked(3);
    runTicks(60);
    EXPECT_EQ(standin::callCount(FaultCall::AudioReserve), 2u);
    EXPECT_EQ(rates(), (std::vector<uint32_t>{22050, 44100}));
    EXPECT_EQ(standin::audioChannel().rate, 44100u);
    expectPlayedAt(44100, third);
}

// The hardware keeps the channel busy while it still plays the last block of the old clip.
TEST_F(Channel, AnotherRateRightAfterAClipWaitsForTheChannelToDrain) {
    // Five ticks are about 3675 of the clip's 10000 frames, so the new rate is asked for while the
    // old clip still plays.
    requestPacked(1);
    runTicks(5);
    requestPacked(3);
    runTicks(60);
    EXPECT_EQ(rates(), (std::vector<uint32_t>{22050, 44100}));
    expectPlayedAt(44100, third);
}

TEST_F(Channel, AChannelThatCannotBeGivenBackPlaysTheNextClip) {
    requestPacked(1);
    runTicks(30);
    standin::failCall(FaultCall::AudioRelease, 0, 8);  // every try readThread makes
    requestPacked(3);
    runTicks(60);
    // Clip 3 goes out at the old rate with its samples unchanged, so it is found sample for sample
    // although it plays at half speed.
    EXPECT_EQ(rates(), std::vector<uint32_t>{22050});
    const std::vector<int16_t> all = heard();
    EXPECT_NE(std::search(all.begin(), all.end(), third.begin(), third.end()), all.end());
}

TEST_F(Channel, ARateTheChannelRefusesPlaysNothingAndTheNextClipPlays) {
    // The file is valid and opens, so the refusal comes from the channel when it is asked for
    // 44000 Hz. Clip 3 is requested afterwards to show that readThread still serves requests.
    writeStickFile("PSP/parlando/zero/wav/v9.wav", wavClip(2, 44000, stereoFrames(5000)));
    parlando::dialogState.dialogKind.set(0x55);
    requestLoose("ms0:/PSP/parlando/zero/wav/v9.wav");
    runTicks(20);
    EXPECT_TRUE(standin::capturedBlocks().empty());
    EXPECT_FALSE(standin::audioChannel().reserved);
    EXPECT_EQ(standin::openFileCount(), 1) << "only the pack: the clip was closed";
    EXPECT_EQ(parlando::dialogState.voiceActive.get(), 1u) << "left as requestVoice set it";
    requestPacked(3);
    runTicks(60);
    expectPlayedAt(44100, third);
}

TEST_F(Channel, StoppingTheEngineReleasesTheChannelEvenWhileItPlays) {
    requestPacked(3);
    runTicks(5);
    // Without this check the release below could pass on a channel that was never reserved.
    ASSERT_TRUE(standin::audioChannel().reserved);
    EXPECT_TRUE(parlando::stopPlayback());
    EXPECT_FALSE(standin::audioChannel().reserved);
    EXPECT_TRUE(standin::pluginThreads().empty());
    EXPECT_TRUE(standin::eventFlags().empty());
    EXPECT_TRUE(standin::mutexes().empty());
    EXPECT_EQ(standin::openFileCount(), 1) << "the pack stays open; the clip's reading is done";
}

}  // namespace
