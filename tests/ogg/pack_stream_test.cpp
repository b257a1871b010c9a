/*
 * Checks that a PackStream shows one clip of a pack as if it were a file of its own. The rule
 * behind the direct tests is that the pack file stands at the clip's offset plus the stream's
 * position, after refused seeks and failed reads too. The last two tests go through the Ogg
 * decoder instead, using the firmware's read log and injected seek failures to see how it treats
 * the stream.
 */
#include <gtest/gtest.h>

#include <limits>

#include "firmware/stand_in.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"
#include "playback/pack_stream.h"
#include "sys/firmware.h"

using namespace parlando;
using namespace ogg_test;

namespace {

constexpr uint32_t ClipBytes = 1000;
// Not zero, so that a refused seek can be told from one that went back to the start, and relative
// seeks have room both ways.
constexpr uint32_t StartPosition = 10;

// A pack of three clips of distinct bytes; the stream is the middle one, at StartPosition.
class PackStreamTest : public testing::Test {
protected:
    Stick stick;
    // The neighbours hold other letters, so a read that strays out of the middle clip shows in the
    // bytes.
    PackLayout layout = buildPack("ogg", {std::string(300, 'a'), std::string(ClipBytes, 'b'), std::string(500, 'c')});
    PackStream stream{};

    void SetUp() override {
        const ClipSource source = openPackClip(stick.put("zero/voice.pak", layout.bytes), layout.entries[1]);
        // Position 0 is right here because openPackClip has already placed the pack file at the
        // clip's first byte.
        stream = {source.file, source.offset, source.size, 0};
        ASSERT_EQ(packSeek(&stream, StartPosition, sys::SeekSet), 0);
    }
    // Counted from the start of the pack, unlike packTell, which counts from the start of the
    // clip.
    int64_t packFilePosition() const { return fileTell(stream.file); }
    uint32_t clipOffset() const { return layout.entries[1].offset; }
};

struct SeekCase {
    int64_t offset;
    int whence;
    int64_t landing;  // position in the clip, or -1 for a refused seek
};

// The fixture already derives from testing::Test, so only the parameter interface is added; the
// plain tests below share the same setup.
class PackSeek : public PackStreamTest, public testing::WithParamInterface<SeekCase> {};

// A refused seek has to leave both the stream and the pack file at StartPosition, or the next read
// would take bytes from the wrong place.
TEST_P(PackSeek, StaysInsideTheClipWhoseEndIsAllowed) {
    const SeekCase seek = GetParam();
    const int result = packSeek(&stream, seek.offset, seek.whence);
    if (seek.landing < 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(packTell(&stream), StartPosition);
        EXPECT_EQ(packFilePosition(), clipOffset() + StartPosition);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(packTell(&stream), seek.landing);
        EXPECT_EQ(packFilePosition(), clipOffset() + seek.landing);
    }
}

constexpr int64_t Huge = std::numeric_limits<int64_t>::max();
// Each limit is tried on both sides: from position 10, a relative 990 lands on the end at 1000 and
// 991 is refused. Huge added to the current position would pass the int64_t maximum, and -Huge - 1
// is the minimum. The last case has a whence that is refused even with offset 0.
INSTANTIATE_TEST_SUITE_P(
    Targets, PackSeek,
    testing::Values(SeekCase{0, sys::SeekSet, 0}, SeekCase{ClipBytes, sys::SeekSet, ClipBytes},
                    SeekCase{ClipBytes + 1, sys::SeekSet, -1}, SeekCase{-1, sys::SeekSet, -1},
                    SeekCase{0, sys::SeekEnd, ClipBytes}, SeekCase{1, sys::SeekEnd, -1},
                    SeekCase{-int64_t(ClipBytes), sys::SeekEnd, 0}, SeekCase{-int64_t(ClipBytes) - 1, sys::SeekEnd, -1},
                    SeekCase{ClipBytes - StartPosition, sys::SeekCurrent, ClipBytes},
                    SeekCase{ClipBytes - StartPosition + 1, sys::SeekCurrent, -1},
                    SeekCase{-int64_t(StartPosition), sys::SeekCurrent, 0},
                    SeekCase{-int64_t(StartPosition) - 1, sys::SeekCurrent, -1}, SeekCase{Huge, sys::SeekCurrent, -1},
                    SeekCase{-Huge - 1, sys::SeekEnd, -1}, SeekCase{0, 3, -1}));

TEST_F(PackStreamTest, FailedPackFileSeekChangesNothing) {
    standin::failCall(standin::FaultCall::IoLseek);
    EXPECT_EQ(packSeek(&stream, 20, sys::SeekSet), -1);
    EXPECT_EQ(packTell(&stream), StartPosition);
}

// The stream stands at 900, so a request for 4096 bytes is cut to the 100 that remain before it
// reaches the firmware.
TEST_F(PackStreamTest, ReadReachingTheEndStopsThereAndLeavesThePackRightAfterTheClip) {
    ASSERT_EQ(packSeek(&stream, -100, sys::SeekEnd), 0);
    standin::startIoReadLog();
    std::string buffer(4096, '\0');
    EXPECT_EQ(packRead(buffer.data(), 1, 4096, &stream), 100u);
    EXPECT_EQ(buffer.substr(0, 100), std::string(100, 'b'));
    EXPECT_EQ(packTell(&stream), ClipBytes);
    EXPECT_EQ(packFilePosition(), clipOffset() + ClipBytes);
    ASSERT_EQ(standin::ioReadLog().size(), 1u);
    EXPECT_EQ(standin::ioReadLog()[0].requested, 100u) << "the next clip's bytes are never asked for";

    // At the end nothing remains to ask for, so the call returns 0 and the log still holds one
    // read.
    EXPECT_EQ(packRead(buffer.data(), 1, 4096, &stream), 0u);
    EXPECT_EQ(standin::ioReadLog().size(), 1u);
}

TEST_F(PackStreamTest, ShortReadPutsThePackFileBackInStepWithTheStream) {
    // This leaves 10 bytes from position 990. Two elements of 4 take 8 of them, which puts the
    // stream at 998.
    ASSERT_EQ(packSeek(&stream, -10, sys::SeekEnd), 0);
    char buffer[64];
    // Whole elements only: 2 of 4 bytes fit, the pack file is set back behind them.
    EXPECT_EQ(packRead(buffer, 4, 16, &stream), 2u);
    EXPECT_EQ(packTell(&stream), ClipBytes - 2);
    EXPECT_EQ(packFilePosition(), clipOffset() + ClipBytes - 2);

    // Two bytes remain and two are requested, so a result of 0 can only come from the failed read.
    // Neither position may move.
    standin::failCall(standin::FaultCall::IoRead);
    EXPECT_EQ(packRead(buffer, 1, 2, &stream), 0u);
    EXPECT_EQ(packTell(&stream), ClipBytes - 2);
    EXPECT_EQ(packFilePosition(), clipOffset() + ClipBytes - 2);
}

// Through the decoder: the stream starts at the clip's first byte and no read leaves the clip.
TEST(PackStreamDecoding, EveryReadOfAWholeClipStaysInsideIt) {
    Stick stick;
    const std::string clip = readFile(fixture("stereo_48000"));
    const PackLayout layout = buildPack("ogg", {readFile(fixture("mono_22050")), clip, readFile(fixture("mono_48000"))});
    const std::string packPath = stick.put("zero/voice.pak", layout.bytes);
    const VoicePackEntry& entry = layout.entries[1];
    const ClipSource source = openPackClip(packPath, entry);
    // Logging starts after the pack is opened, so the log holds only what the decoder reads.
    standin::startIoReadLog();

    ClipDecoder decoder{};
    initOggDecoder(&decoder);
    ASSERT_EQ(decoder.open(&source, 1), 1);
    decodeToEnd(decoder, 24000);
    decoder.close();

    const auto reads = standin::ioReadLog();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().position, entry.offset);
    // Positions count from the start of the pack. The upper bound uses the bytes requested, not
    // those returned, so even asking past the clip's end fails the test.
    for (const standin::IoReadRecord& read : reads) {
        EXPECT_GE(read.position, entry.offset);
        EXPECT_LE(read.position + read.requested, entry.offset + entry.size);
    }
}

// The first page is read and the clip put back at its start before Tremor opens it. When
// that seek fails the clip is refused; when only the seeks after it fail, the stream plays
// from the start but its length is unknown.
TEST(PackStreamDecoding, UnseekableStreamPlaysWithUnknownLength) {
    Stick stick;
    const PackLayout layout = buildPack("ogg", {readFile(fixture("stereo_22050"))});
    const ClipSource source = openPackClip(stick.put("zero/voice.pak", layout.bytes), layout.entries[0]);
    ClipDecoder decoder{};
    initOggDecoder(&decoder);
    // Fails only the first seek made by open; the fileSeek below has to work again.
    standin::failCall(standin::FaultCall::IoLseek, 0, 1);
    EXPECT_EQ(decoder.open(&source, 1), 0);

    // The refused open has already read the first page, so the pack file is put back at the clip's
    // start by hand.
    ASSERT_EQ(fileSeek(source.file, source.offset, sys::SeekSet), 0);
    // Now the first seek passes and the later ones fail.
    standin::failCall(standin::FaultCall::IoLseek, 1, 0);
    ASSERT_EQ(decoder.open(&source, 1), 1);
    // Here -1 stands for an unknown length; the frames themselves must still all arrive.
    EXPECT_EQ(decoder.totalFrames, -1);
    const Decoded decoded = decodeToEnd(decoder, 24000);
    decoder.close();
    const std::vector<int16_t> reference = referenceFrames(fixture("stereo_22050"), 2);
    // The sizes are compared first because largestDifference ignores whatever one side has beyond
    // the other.
    ASSERT_EQ(decoded.frames.size(), reference.size());
    EXPECT_LE(largestDifference(reference, decoded.frames), ReferenceTolerance);
}

}  // namespace
