#include <gtest/gtest.h>

#include <cstring>

#include "firmware/stand_in.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "tremor_heap.h"
#include "vorbis_header_craft.h"

using namespace parlando;
using namespace ogg_test;

namespace {

class OggFailure : public testing::Test {
protected:
    Stick stick;
    ClipDecoder decoder{};
    void SetUp() override { initOggDecoder(&decoder); }
    void TearDown() override { tremor_heap::limitless(); }

    std::string looseClip(const std::string& name) { return looseWith(clipBytes(name)); }
    std::string looseWith(const std::string& bytes) { return stick.put("zero/ogg/v1.ogg", bytes); }
    // The clip as the second of three in a pack; the pack file is open and at the clip.
    ClipSource packClip(const std::string& name) { return packWith(clipBytes(name)); }
    ClipSource packWith(const std::string& bytes) {
        const PackLayout layout = buildPack("ogg", {clipBytes("mono_22050"), bytes, clipBytes("mono_22050")});
        return openPackClip(stick.put("zero/voice.pak", layout.bytes), layout.entries[1]);
    }
    // Refused from a loose file and from the pack before Tremor allocated anything; the loose
    // file closed, the pack file open.
    void expectRefusedUntouched(const std::string& bytes) {
        ASSERT_EQ(tremor_heap::liveBytes(), 0u);
        tremor_heap::resetPeak();
        const std::string path = looseWith(bytes);
        EXPECT_EQ(decoder.open(path.c_str(), 0), 0);
        decoder.close();
        EXPECT_EQ(standin::openFileCount(), 0);
        const ClipSource source = packWith(bytes);
        EXPECT_EQ(decoder.open(&source, 1), 0);
        decoder.close();
        EXPECT_EQ(standin::openFileCount(), 1);
        EXPECT_EQ(tremor_heap::peakBytes(), 0u);
        fileClose(source.file);
    }
    static std::string clipBytes(const std::string& name) {
        return name == "empty" ? std::string() : readFile(fixture(name));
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

TEST_F(OggFailure, ThreeChannelStreamIsRefusedBeforeTremorAllocates) {
    expectRefusedUntouched(clipBytes("three_channels"));
}

// Setup headers beyond readThread's stack or the heap's share, or cut short, never reach Tremor.
TEST_F(OggFailure, SetupHeadersBeyondTheBoundsAreRefusedBeforeTremorAllocates) {
    using vorbis_craft::Codebook;
    const vorbis_craft::Headers headers = vorbis_craft::splitClip(clipBytes("stereo_44100_long"));
    const std::vector<std::vector<Codebook>> bookSets = {{{maxCodebookUsedEntries(OggOpenBounds.stackBytes) + 1}},
                                                         std::vector<Codebook>(12, Codebook{256, 8})};
    for (const auto& books : bookSets) {
        vorbis_craft::Headers crafted = headers;
        crafted.setup = vorbis_craft::withCodebooks(headers.setup, books);
        expectRefusedUntouched(vorbis_craft::pageClip(crafted));
    }
    vorbis_craft::Headers cut = headers;
    cut.setup.resize(cut.setup.size() / 2);
    expectRefusedUntouched(vorbis_craft::pageClip(cut));
}

// The first page of an ordinary stereo clip (48000 Hz, blocks of 256 and 2048 samples), changed
// at one place and given a matching checksum: each change is refused before Tremor sees it.
struct PageChange {
    const char* name;
    size_t offset;
    const char* bytes;
};

class RefusedFirstPage : public OggFailure, public testing::WithParamInterface<PageChange> {};

std::string changedFirstPage(const PageChange& change) {
    const std::string clip = readFile(fixture("stereo_48000"));
    EXPECT_EQ(withFirstPageChecksum(clip), clip) << "the test's checksum differs from the clip's";
    std::string changed = clip;
    changed.replace(change.offset, std::strlen(change.bytes), change.bytes);
    return withFirstPageChecksum(changed);
}

TEST_P(RefusedFirstPage, IsRefusedBeforeTremorAllocates) { expectRefusedUntouched(changedFirstPage(GetParam())); }

INSTANTIATE_TEST_SUITE_P(
    Changes, RefusedFirstPage,
    testing::Values(PageChange{"ThreeChannels", 39, "\x03"}, PageChange{"ManyChannels", 39, "\xFF"},
                    PageChange{"LongBlocksOf8192", 56, "\xD8"}, PageChange{"ShortBlockAboveLong", 56, "\x8B"},
                    PageChange{"ShortBlocksBelow64", 56, "\xB5"}, PageChange{"VorbisVersion1", 35, "\x01"},
                    PageChange{"CommentHeaderFirst", 28, "\x03"}, PageChange{"OtherCodecName", 29, "theora"},
                    PageChange{"NotBeginningTheStream", 5, "\x04"}, PageChange{"OggVersion1", 4, "\x01"},
                    PageChange{"NotOgg", 0, "RIFF"}, PageChange{"TwoSegments", 26, "\x02"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OggFailure, NoChannelsAndCutFirstPageAreRefused) {
    const std::string clip = readFile(fixture("stereo_48000"));
    std::string noChannels = clip;
    noChannels[39] = '\0';
    expectRefusedUntouched(withFirstPageChecksum(noChannels));
    expectRefusedUntouched(clip.substr(0, 57));
}

// Blocks of 8192 samples are valid Vorbis, which libvorbis decodes; only the heap's bound
// refuses them. Blocks of 4096, which libvorbis's encoder makes at its lowest quality, play
// (stereo_44100_long).
TEST_F(OggFailure, LongBlocksOf8192AreValidVorbisYetRefused) {
    const std::string clip = changedFirstPage({"LongBlocksOf8192", 56, "\xD8"});
    stick.put("large_blocks.ogg", clip);
    EXPECT_FALSE(referenceFrames(stick.root() / "large_blocks.ogg", 2).empty());
    expectRefusedUntouched(clip);
}

// Tremor skips a page whose checksum fails and takes the next one that begins a stream, so a
// clip must not pass on a broken page that hides another stream behind it.
TEST_F(OggFailure, BrokenFirstPageBeforeAHiddenStreamIsRefused) {
    std::string broken = readFile(fixture("stereo_48000")).substr(0, 58);
    broken[22] = char(broken[22] ^ 0x5A);
    expectRefusedUntouched(broken + changedFirstPage({"LongBlocksOf8192", 56, "\xD8"}));
    expectRefusedUntouched(broken + clipBytes("three_channels"));
}

// The most an ordinary clip was measured to take is 188 KiB (stereo, long blocks of 4096
// samples); with a little more than that, every ordinary clip opens and plays to its end.
constexpr size_t OrdinaryClipHeap = 200 * 1024;

class HeapOfAnOrdinaryClip : public OggFailure, public testing::WithParamInterface<const char*> {};

TEST_P(HeapOfAnOrdinaryClip, IsEnoughToPlayItWhole) {
    tremor_heap::limitTo(OrdinaryClipHeap);
    const ClipSource source = packClip(GetParam());
    ASSERT_EQ(decoder.open(&source, 1), 1);
    const Decoded decoded = decodeToEnd(decoder, EngineFill);
    decoder.close();
    EXPECT_EQ(int64_t(decoded.frames.size() / 2), decoder.totalFrames);
    const std::vector<int16_t> reference = referenceFrames(fixture(GetParam()), decoder.channels);
    ASSERT_EQ(decoded.frames.size(), reference.size());
    EXPECT_LE(largestDifference(reference, decoded.frames), ReferenceTolerance);
    EXPECT_EQ(tremor_heap::liveBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HeapOfAnOrdinaryClip,
                         testing::Values("mono_22050", "mono_48000", "stereo_22050", "stereo_48000",
                                         "stereo_44100_long"));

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
