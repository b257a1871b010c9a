// The channel reads a block from the ring while it plays it: a clip that interrupts another must
// leave the old clip's last block alone, and a clip's length counts only the bytes it has.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings.h"
#include "engine_rig.h"
#include "game/dialog_state.h"

using namespace engine_rig;
using parlando::dialogState;

namespace {

TEST_F(EngineRig, AnInterruptingClipLeavesTheOldClipsLastBlockWhole) {
    const std::vector<int16_t> first = stereoFrames(60000, 1);
    const std::vector<int16_t> second = stereoFrames(30000, 2);
    usePack({{1, wavClip(2, 44100, first)}, {2, wavClip(2, 44100, second)}});
    ASSERT_TRUE(parlando::startPlayback());
    // One half of 24000 frames lasts 16.3 ticks at 44100 Hz, so 16 and 17 ticks fall on either
    // side of the change of halves.
    for (uint32_t ticksBefore : {5u, 16u, 17u}) {  // in a half, and around a refill
        // Captured blocks pile up over the rounds, so each round looks at those after this mark.
        const size_t before = standin::capturedBlocks().size();
        requestPacked(1);
        runTicks(ticksBefore);
        requestPacked(2);
        runTicks(60);
        const std::vector<standin::CapturedBlock> blocks = standin::capturedBlocks();
        const std::vector<int16_t> all = joinedSamples({blocks.begin() + std::ptrdiff_t(before), blocks.end()});
        size_t oldBlocks = 0;
        const size_t blockSamples = 2 * BlockFrames;
        // Counts the blocks that match the old clip exactly. An old block overwritten while it
        // played would end the count early, and the comparison with the new clip would then fail
        // at that place.
        while ((oldBlocks + 1) * blockSamples <= all.size() &&
               std::equal(all.begin() + std::ptrdiff_t(oldBlocks * blockSamples),
                          all.begin() + std::ptrdiff_t((oldBlocks + 1) * blockSamples),
                          first.begin() + std::ptrdiff_t(oldBlocks * blockSamples)))
            ++oldBlocks;
        ASSERT_GT(oldBlocks, 0u) << ticksBefore;
        const auto rest = all.begin() + std::ptrdiff_t(oldBlocks * blockSamples);
        ASSERT_GE(size_t(all.end() - rest), second.size()) << ticksBefore;
        EXPECT_TRUE(std::equal(second.begin(), second.end(), rest)) << "the new clip whole after " << oldBlocks
                                                                     << " whole blocks of the old, " << ticksBefore;
        EXPECT_TRUE(std::all_of(rest + std::ptrdiff_t(second.size()), all.end(), [](int16_t s) { return s == 0; }));
    }
}

// A header written to a pipe: ffmpeg's and sox's placeholders for the data size.
std::string withDataSize(std::string clip, uint32_t size) {
    // Bytes 40 to 43 hold the data size in this header layout, lowest byte first: 0x7FFFF000 is
    // written as 00 F0 FF 7F.
    for (int i = 0; i < 4; ++i) clip[size_t(40 + i)] = char(size >> (8 * i));
    return clip;
}

TEST_F(EngineRig, APlaceholderDataSizeCountsAsTheBytesTheClipHas) {
    const uint32_t frames = 22050;  // one second
    // The samples can be constant because this test looks at the deadline, not at the sound.
    const std::string clip = wavClip(1, 22050, std::vector<int16_t>(frames, 4));
    usePack({{1, withDataSize(clip, 0xFFFFFFFF)}, {2, withDataSize(clip, 0x7FFFF000)}});
    writeStickFile("a.wav", withDataSize(clip, 0xFFFFFFFF));
    writeStickFile("b.wav", withDataSize(clip, 0x7FFFF000));
    // 2000 bytes are 1000 mono frames of 16 bits. This size fits in the file, so it must be
    // believed although more samples follow.
    writeStickFile("short.wav", withDataSize(clip, 2 * 1000));
    ASSERT_TRUE(parlando::startPlayback());
    // The deadline is left unset for a message of kind 0, so the kind must be set for this test to
    // see one.
    dialogState.dialogKind.set(0x55);
    // The rig's wait of 500 ms in ticks, which is 15.
    const uint32_t wait = 500 * 30 / 1000;
    struct Case {
        const char* what;
        std::function<void()> request;
        uint32_t frames;
    };
    const std::vector<Case> cases = {
        {"pack, 0xFFFFFFFF", [&] { requestPacked(1); }, frames},
        {"pack, 0x7FFFF000", [&] { requestPacked(2); }, frames},
        {"file, 0xFFFFFFFF", [&] { requestLoose("ms0:/a.wav"); }, frames},
        {"file, 0x7FFFF000", [&] { requestLoose("ms0:/b.wav"); }, frames},
        {"file, a size within the file", [&] { requestLoose("ms0:/short.wav"); }, 1000},
    };
    for (const Case& c : cases) {
        // Gives the clip before time to end. One second of sound fills a half of 24000 frames, and
        // with two more blocks it lasts about 37 ticks.
        runTicks(40);
        c.request();
        runTicks(2);
        const uint32_t start = dialogState.voiceStartTick.get();
        // Shows that the clip was opened within the two ticks. The deadline is worked out from
        // this start.
        ASSERT_NE(start, parlando::TickPending) << c.what;
        // One second gives start + 30 + 15. The short file gives start + 1 + 15, because 1000 * 30
        // / 22050 is rounded down to 1.
        EXPECT_EQ(dialogState.voiceDeadline.get(), start + c.frames * 30 / 22050 + wait) << c.what;
    }
}

}  // namespace
