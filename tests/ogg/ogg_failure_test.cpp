#include <gtest/gtest.h>

#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "stand_in.h"
#include "tremor_heap.h"

using namespace parlando;
using namespace ogg_test;

namespace {

class OggFailure : public testing::Test {
protected:
    Stick stick;
    ClipDecoder decoder{};
    void SetUp() override { initOggDecoder(&decoder); }
    void TearDown() override { tremor_heap::limitless(); }

    std::string looseClip(const std::string& name) { return stick.put("zero/ogg/" + name + ".ogg", clipBytes(name)); }
    // The clip as the second of three in a pack; the pack file is open and at the clip.
    ClipSource packClip(const std::string& name) {
        const PackLayout layout = buildPack("ogg", {clipBytes("mono_22050"), clipBytes(name), clipBytes("mono_22050")});
        return openPackClip(stick.put("zero/voice.pak", layout.bytes), layout.entries[1]);
    }
    static std::string clipBytes(const std::string& name) {
        return name == "empty" ? std::string() : fileBytes(fixture(name));
    }
};

TEST_F(OggFailure, CloseRightAfterInitAndTwiceAfterAClipDoesNothing) {
    decoder.close();
    decoder.close();
    const std::string path = looseClip("stereo_22050");
    ASSERT_EQ(decoder.open(path.c_str(), 0), 1);
    EXPECT_EQ(standin::openFileCount(), 1);
    std::vector<int16_t> frames(2 * 1000);
    EXPECT_EQ(decoder.decode(frames.data(), 1000), 1000);
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 0);
    // A closed clip delivers only silence.
    EXPECT_EQ(decoder.decode(frames.data(), 1000), 0);
    EXPECT_EQ(frames, std::vector<int16_t>(2 * 1000));
}

TEST_F(OggFailure, ThreeChannelStreamIsRefusedAndItsLooseFileClosed) {
    const std::string path = looseClip("three_channels");
    EXPECT_EQ(decoder.open(path.c_str(), 0), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);
    decoder.close();

    const ClipSource source = packClip("three_channels");
    EXPECT_EQ(decoder.open(&source, 1), 0);
    EXPECT_EQ(standin::openFileCount(), 1) << "the pack file stays open";
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 1);
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);
}

class BrokenClip : public OggFailure, public testing::WithParamInterface<const char*> {};

TEST_P(BrokenClip, FailsToOpenAndLeavesNothingBehind) {
    const std::string path = looseClip(GetParam());
    EXPECT_EQ(decoder.open(path.c_str(), 0), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
    decoder.close();

    const ClipSource source = packClip(GetParam());
    EXPECT_EQ(decoder.open(&source, 1), 0);
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 1);
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenClip, testing::Values("not_ogg", "not_vorbis", "cut_in_headers", "empty"));

TEST_F(OggFailure, MissingLooseFileFailsToOpen) {
    EXPECT_EQ(decoder.open("ms0:/zero/ogg/v404.ogg", 0), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
}

// A page missing from the middle: the fill that reaches the gap ends early, the next ones go
// on after it, as libvorbis's own decoder does.
TEST_F(OggFailure, HoleEndsOneFillEarlyAndDecodingGoesOnAfterIt) {
    const ClipSource source = packClip("hole_in_middle");
    ASSERT_EQ(decoder.open(&source, 1), 1);
    const Decoded decoded = decodeToEnd(decoder, EngineFill);
    decoder.close();

    const auto early = std::find_if(decoded.shares.begin(), decoded.shares.end() - 1,
                                    [](int32_t share) { return share < EngineFill; });
    EXPECT_NE(early, decoded.shares.end() - 1) << "no fill ended at the hole";
    EXPECT_LT(int64_t(decoded.frames.size() / 2), decoder.totalFrames);
    const std::vector<int16_t> reference = referenceFrames(fixture("hole_in_middle"), 2);
    ASSERT_EQ(decoded.frames.size(), reference.size());
    EXPECT_LE(largestDifference(reference, decoded.frames), ReferenceTolerance);
}

// Too small a heap for the stream's first buffers: Tremor reports the failure (or, when its
// page buffer cannot grow, hands over no buffer, which reads nothing) and the open fails.
class ShortHeap : public OggFailure, public testing::WithParamInterface<size_t> {};

TEST_P(ShortHeap, StreamThatCannotGetItsMemoryFailsToOpen) {
    tremor_heap::limitTo(GetParam());
    const std::string path = looseClip("stereo_48000");
    EXPECT_EQ(decoder.open(path.c_str(), 0), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
    const ClipSource source = packClip("mono_22050");
    EXPECT_EQ(decoder.open(&source, 1), 0);
    decoder.close();
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);

    tremor_heap::limitless();
    ASSERT_EQ(decoder.open(path.c_str(), 0), 1);
    decoder.close();
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortHeap, testing::Values(0, 1024, 8192, 20000, 32768));

}  // namespace
