// The stand-in's ATRAC library by itself: ids, header checks, the stream buffer contract and
// the frames it decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "at3_clips.h"
#include "firmware/stand_in.h"
#include "sys/firmware.h"

using namespace at3_clips;
using namespace standin;

namespace {

class AtracStandIn : public testing::Test {
protected:
    AtracStandIn() { resetFirmware(); }
    ~AtracStandIn() override { resetFirmware(); }

    // The firmware keeps using the buffer it was given, so each id gets one of its own.
    int setData(const std::string& clip, uint32_t bufferSize) {
        // At least one byte, so that a size of 0 is tested with a valid address. When the outer
        // vector grows, it moves the inner ones without moving their bytes, so addresses already
        // given to the library stay good.
        buffers.emplace_back(std::max<size_t>(bufferSize, 1));
        std::vector<uint8_t>& buffer = buffers.back();
        const size_t loaded = std::min<size_t>(bufferSize, clip.size());
        std::memcpy(buffer.data(), clip.data(), loaded);
        // Passes the number of bytes loaded, not the buffer's size: a clip that fits is announced
        // as a complete file, a longer one as the first part of a stream.
        return sceAtracSetDataAndGetID(buffer.data(), SceSize(loaded));
    }

    std::vector<std::vector<uint8_t>> buffers;
};

struct StreamInfo {
    uint8_t* write;
    uint32_t writable;
    uint32_t readOffset;
};

StreamInfo streamInfo(int id) {
    StreamInfo info{};
    // For ids in use only: a refusal fails the test here. The refusals themselves are tested by
    // calling the library directly.
    EXPECT_EQ(sceAtracGetStreamDataInfo(id, &info.write, &info.writable, &info.readOffset), 0);
    return info;
}

struct Decoded {
    int result;
    int samples;
    int end;
    int remaining;
};

Decoded decodeFrame(int id, std::vector<int16_t>* heard = nullptr) {
    // Room for the largest frame, 2048 samples in stereo.
    std::vector<uint16_t> out(2048 * 2, 0x7777);
    // -9 marks a result that the library did not write. It differs from -1 and -2, which are real
    // answers for the frames remaining.
    Decoded call{0, -9, -9, -9};
    call.result = sceAtracDecodeData(id, out.data(), &call.samples, &call.end, &call.remaining);
    // A refused call adds nothing, so `heard` stays a gapless run of frames across errors.
    if (heard != nullptr && call.result == 0) heard->insert(heard->end(), out.begin(), out.begin() + 2 * call.samples);
    return call;
}

// Plays a clip the way a caller of the library must: before every decode it fills what the
// library reports writable with the file's bytes from the offset that it asks for.
struct StreamedPlay {
    std::vector<int16_t> frames;
    std::vector<int> remaining;
    int decodeCalls = 0;
};

StreamedPlay playStreamed(int id, const std::string& clip, uint8_t* buffer, uint32_t bufferSize) {
    StreamedPlay play;
    // setData has already loaded this much. The function may take over an id that has decoded some
    // frames, as long as no data has been added since setData.
    uint32_t nextByte = std::min<uint32_t>(bufferSize, uint32_t(clip.size()));
    // The bound only stops a library that never reports the end from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
        const StreamInfo info = streamInfo(id);
        // Nothing is writable for a clip held whole in memory, or once the rest of a file is in;
        // then the loop just decodes.
        if (info.writable > 0) {
            EXPECT_EQ(info.readOffset, nextByte);  // strictly in sequence
            EXPECT_GE(info.write, buffer);
            EXPECT_LE(info.write + info.writable, buffer + bufferSize);
            // Copies without checking against the clip's length: it relies on the library not
            // asking for more than the file still has.
            std::memcpy(info.write, clip.data() + info.readOffset, info.writable);
            EXPECT_EQ(sceAtracAddStreamData(id, info.writable), 0);
            nextByte += info.writable;
        }
        const Decoded call = decodeFrame(id, &play.frames);
        ++play.decodeCalls;
        EXPECT_EQ(call.result, 0);
        if (call.result != 0) break;
        play.remaining.push_back(call.remaining);
        if (call.end) break;
    }
    return play;
}

std::vector<int16_t> frameRange(const std::vector<int16_t>& frames, size_t first, size_t count) {
    // `first` and `count` are stereo frames, two samples each.
    return {frames.begin() + 2 * first, frames.begin() + 2 * (first + count)};
}

}  // namespace

TEST_F(AtracStandIn, IdsComePerCodecLowestFreeFirstAndAreReused) {
    const std::string plus = clipBytes(fixture("at3p_mono_speech"));
    const std::string atrac3 = clipBytes(fixture("at3_short_1000L_2000R"));
    // ATRAC3plus gets ids 0 and 1, ATRAC3 ids 2 and 3. A codec with both ids taken is refused even
    // while the other has one free, as the fourth call shows.
    EXPECT_EQ(setData(plus, 8192), 0);
    EXPECT_EQ(setData(atrac3, 8192), 2);
    EXPECT_EQ(setData(plus, 8192), 1);
    EXPECT_EQ(setData(plus, 8192), AtracErrorNoFreeId);
    EXPECT_EQ(setData(atrac3, 8192), 3);
    EXPECT_EQ(setData(atrac3, 8192), AtracErrorNoFreeId);
    EXPECT_EQ(atracIdsInUse(), 4);
    EXPECT_EQ(sceAtracReleaseAtracID(0), 0);
    // A second release is an error, not a silent success, so a caller must keep track of what it
    // has released.
    EXPECT_EQ(sceAtracReleaseAtracID(0), AtracErrorBadId);
    EXPECT_EQ(sceAtracReleaseAtracID(4), AtracErrorBadId);
    EXPECT_EQ(sceAtracReleaseAtracID(-1), AtracErrorBadId);
    // Id 0 is handed out again while 1 is still in use: the lowest free id wins.
    EXPECT_EQ(setData(plus, 8192), 0);
    EXPECT_EQ(sceAtracReleaseAtracID(2), 0);
    EXPECT_EQ(setData(atrac3, 8192), 2);
}

TEST_F(AtracStandIn, CallsOnAFreeIdAreRefused) {
    uint8_t* write = nullptr;
    uint32_t writable = 0, offset = 0;
    int samples = 0, end = 0, remaining = 0;
    uint16_t out[4];
    // Id 1 is in range but has no data set. It is refused with the same error as the out-of-range
    // ids 4 and -1 above.
    EXPECT_EQ(sceAtracGetStreamDataInfo(1, &write, &writable, &offset), AtracErrorBadId);
    EXPECT_EQ(sceAtracAddStreamData(1, 0), AtracErrorBadId);
    EXPECT_EQ(sceAtracDecodeData(1, out, &samples, &end, &remaining), AtracErrorBadId);
}

struct HeaderCase {
    const char* name;
    const char* clip;
    size_t offset;
    // A string rather than a C string, since some patches contain zero bytes.
    std::string bytes;
    int error;
};

class AtracHeaderCheck : public AtracStandIn, public testing::WithParamInterface<HeaderCase> {};

TEST_P(AtracHeaderCheck, RefusesWithTheFirmwaresError) {
    std::string clip = clipBytes(fixture(GetParam().clip));
    clip.replace(GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
    EXPECT_EQ(setData(clip, 8192), GetParam().error);
    // A refused header must not use up one of the codec's two ids.
    EXPECT_EQ(atracIdsInUse(), 0);
}

const char* const Plus = "at3p_stereo_1000L_1500R";
const char* const Three = "at3_stereo_440L_880R";

// The one-byte patches change the low byte of a little-endian field and leave the rest. 90113 is
// one sample more than the 44 x 2048 = 90112 that the data holds. The error tells the cases apart:
// an unusable format, a total that the data cannot fill, or a buffer in which no data chunk is
// found.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtracHeaderCheck,
    testing::Values(
        HeaderCase{"NotRiff", Plus, 0, "RIFX", AtracErrorUnknownFormat},
        HeaderCase{"NotWave", Plus, 8, "AVI ", AtracErrorUnknownFormat},
        HeaderCase{"Rate48000", Plus, 24, u32(48000), AtracErrorUnknownFormat},
        HeaderCase{"Rate22050Atrac3", Three, 24, u32(22050), AtracErrorUnknownFormat},
        HeaderCase{"PcmTag", Plus, 20, std::string("\x01\x00", 2), AtracErrorUnknownFormat},
        HeaderCase{"ThreeChannels", Plus, 22, "\x03", AtracErrorUnknownFormat},
        HeaderCase{"ZeroBlockAlign", Plus, 32, std::string("\0\0", 2), AtracErrorUnknownFormat},
        HeaderCase{"OtherSubFormat", Plus, 44, "\xBE", AtracErrorUnknownFormat},
        HeaderCase{"ConfigSaysMono", Plus, 62, "\x24", AtracErrorUnknownFormat},
        HeaderCase{"Atrac3ModesDiffer", Three, 44, "\x01", AtracErrorUnknownFormat},
        HeaderCase{"FmtUnder0x20", Three, 16, "\x1E", AtracErrorUnknownFormat},
        HeaderCase{"TotalBeyondTheData", Plus, 80, u32(90113), AtracErrorBadCodecParams},
        HeaderCase{"NoDataChunkInTheBuffer", Plus, 84, "junk", AtracErrorSizeTooSmall},
        HeaderCase{"ZeroedHeader", Plus, 0, std::string(92, '\0'), AtracErrorUnknownFormat}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(AtracStandIn, ShortOrEmptyDataIsRefused) {
    const std::string clip = clipBytes(fixture(Plus));
    // The three sizes stop at different places: before the first byte, inside the headers, and
    // just behind the first whole frame.
    EXPECT_EQ(setData(clip, 0), AtracErrorSizeTooSmall);
    EXPECT_EQ(setData(clip, 60), AtracErrorSizeTooSmall);
    EXPECT_EQ(setData(clip, 92 + 744), AtracErrorSizeTooSmall);  // one frame cannot stream
    EXPECT_EQ(sceAtracSetDataAndGetID(nullptr, 8192), AtracErrorSizeTooSmall);
}

// The hardware's own figures for an ATRAC3plus stream of 376-byte frames with its data at
// 0x60, a file of 0xB508 bytes and a buffer of 0x4500.
TEST_F(AtracStandIn, StreamBufferFollowsTheHardwaresFigures) {
    const Parts speech = splitClip(clipBytes(fixture("at3p_mono_speech")));
    std::vector<std::string> frames;
    for (int i = 0; i < 123; ++i) frames.push_back(speech.frames[size_t(i) % speech.frames.size()]);
    const std::string clip = assembleClip(speech.fmtChunk, u32(0) + u32(0), {}, frames);
    // 0x60 header bytes and 123 x 376 = 46248 bytes of audio make 46344. The header is four bytes
    // longer than the fixture's own because the fact body here has two words.
    ASSERT_EQ(clip.size(), 0xB508u);
    const int id = setData(clip, 0x4500);
    ASSERT_EQ(id, 0);
    uint8_t* buffer = buffers.back().data();

    StreamInfo info = streamInfo(id);
    // The buffer's 17664 bytes hold the 96 of headers, 46 whole frames and 272 bytes of the next
    // one. Setup drops the first frame, which frees 96 + 376 = 472 bytes at the start; the 272
    // move there, and 200 remain to be written.
    EXPECT_EQ(info.write, buffer + 272);
    EXPECT_EQ(info.writable, 200u);
    EXPECT_EQ(info.readOffset, 0x4500u);
    // The partial frame behind the first lap's whole frames now starts the buffer.
    EXPECT_EQ(std::memcmp(buffer, clip.data() + 0x60 + 46 * 376, 272), 0);

    Decoded first = decodeFrame(id);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.samples, 0x800 - 0x170);
    EXPECT_EQ(first.end, 0);
    // 46 whole frames less the one dropped at setup and the one just decoded.
    EXPECT_EQ(first.remaining, 44);
    // Starts at 1 because the decode above is the first of the 36; the rest are full frames.
    for (int call = 1; call < 36; ++call) EXPECT_EQ(decodeFrame(id).samples, 2048);
    info = streamInfo(id);
    // Every frame decoded gives its 376 bytes back, so 13536 join the 200 that were free before.
    EXPECT_EQ(info.writable, 200u + 36 * 376);
    std::memcpy(info.write, clip.data() + info.readOffset, info.writable);
    EXPECT_EQ(sceAtracAddStreamData(id, 13736), 0);
    info = streamInfo(id);
    // The write position moves on by the bytes added, 272 + 13736, and the file offset likewise,
    // 17664 + 13736 = 31400.
    EXPECT_EQ(info.write, buffer + 14008);
    EXPECT_EQ(info.writable, 0u);
    EXPECT_EQ(info.readOffset, 31400u);
}

// Each fixture streamed through buffers of several sizes, and whole in memory, comes out as
// FFmpeg's decode from the first valid sample on.
class AtracFixturePlay : public AtracStandIn, public testing::WithParamInterface<std::tuple<std::string, uint32_t>> {};

TEST_P(AtracFixturePlay, FramesEqualFfmpegsDecodeAfterTheDelay) {
    const Fixture& fixtureClip = fixture(std::get<0>(GetParam()));
    const uint32_t bufferSize = std::get<1>(GetParam());
    const std::string clip = clipBytes(fixtureClip);
    const int id = setData(clip, bufferSize);
    ASSERT_GE(id, 0);
    const StreamedPlay play = playStreamed(id, clip, buffers.back().data(), bufferSize);
    EXPECT_EQ(play.frames, expectedFrames(fixtureClip));
    // At 8192 bytes the short ATRAC3 clip of 5836 fits whole and the longer ones stream; at 4096
    // all four stream, and at 1 MiB none does.
    const bool inMemory = bufferSize >= clip.size();
    if (inMemory) {
        // A clip that is whole in memory reports -1 from the first frame to the last, since no
        // data is ever awaited.
        EXPECT_TRUE(std::all_of(play.remaining.begin(), play.remaining.end(), [](int r) { return r == -1; }));
    } else {
        // Whole frames while the file is still coming, then -2 to the end.
        const auto firstAllIn = std::find(play.remaining.begin(), play.remaining.end(), AtracRestOfStreamBuffered);
        // Needed for the checks below: if -2 were missing, the last one would run over an empty
        // range and pass.
        EXPECT_NE(firstAllIn, play.remaining.end());
        EXPECT_TRUE(std::all_of(play.remaining.begin(), firstAllIn, [](int r) { return r >= 0; }));
        EXPECT_TRUE(std::all_of(firstAllIn, play.remaining.end(), [](int r) { return r == -2; }));
    }
    const StreamInfo after = streamInfo(id);
    // After the end the library asks for nothing: the buffer's start, no room and offset 0,
    // instead of the last position in the file.
    EXPECT_EQ(after.write, buffers.back().data());
    EXPECT_EQ(after.writable, 0u);
    EXPECT_EQ(after.readOffset, 0u);
    // Decoding past the end is tried twice to show that the answer is stable and does not start
    // the clip again.
    for (int call = 0; call < 2; ++call) {
        const Decoded past = decodeFrame(id);
        EXPECT_EQ(past.result, AtracErrorAllDataDecoded);
        EXPECT_EQ(past.samples, 0);
        EXPECT_EQ(past.end, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AtracFixturePlay,
    testing::Combine(testing::Values("at3_stereo_440L_880R", "at3_short_1000L_2000R", "at3p_stereo_1000L_1500R",
                                     "at3p_mono_speech"),
                     testing::Values(4096u, 8192u, 1u << 20)),
    [](const testing::TestParamInfo<std::tuple<std::string, uint32_t>>& info) {
        return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param));
    });

TEST_F(AtracStandIn, FirstFrameIsShortenedByTheDelayAndTheLastEndsTheClip) {
    const std::string clip = clipBytes(fixture("at3_short_1000L_2000R"));
    const int id = setData(clip, 8192);
    std::vector<int> counts;
    // No data is added in this loop: the clip's 5836 bytes fit into the 8192 of the buffer.
    for (Decoded call = decodeFrame(id); call.result == 0; call = decodeFrame(id)) {
        counts.push_back(call.samples);
        // The end is reported together with the last frame's samples, not by an empty call after
        // it, so a caller must keep the samples of the call that sets it.
        EXPECT_EQ(call.end, counts.size() == 14 ? 1 : 0);
    }
    // 15 frames of 1024; the first is dropped whole at setup, the second starts at 0x445.
    ASSERT_EQ(counts.size(), 14u);
    // 0x445 is 1093, so 955 samples of the second frame are left.
    EXPECT_EQ(counts.front(), 2048 - 0x445);
    EXPECT_TRUE(std::all_of(counts.begin() + 1, counts.end(), [](int c) { return c == 1024; }));
}

struct OffsetCase {
    const char* name;
    const char* clip;
    std::string factBody;
    uint32_t firstValidSample;
};

class AtracSampleOffset : public AtracStandIn, public testing::WithParamInterface<OffsetCase> {};

// The fact chunk's sample offset moves where playing starts; with less delay than a frame the
// first frame itself is cut.
TEST_P(AtracSampleOffset, PlayingStartsAtOffsetPlusTheCodecsExtra) {
    const Fixture& fixtureClip = fixture(GetParam().clip);
    const Parts parts = splitClip(clipBytes(fixtureClip));
    // Only the fact body changes. The frames stay the same, so a different start must give the
    // same sound cut at another place.
    const std::string clip = assembleClip(parts.fmtChunk, GetParam().factBody, {}, parts.frames);
    const int id = setData(clip, 8192);
    ASSERT_GE(id, 0);
    // In these fixtures 384-byte frames are ATRAC3, with 1024 samples; the others are ATRAC3plus.
    const uint32_t frameSamples = fixtureClip.frameBytes == 384 ? 1024 : 2048;
    std::vector<int16_t> heard;
    // Whole frames before the start are skipped, and the first one heard loses the remainder. A
    // start of 0x400 + 0x170 = 1392 leaves 656 of 2048; 0x800 + 0x45 = 2117 passes two ATRAC3
    // frames and leaves 1024 - 69 = 955.
    EXPECT_EQ(decodeFrame(id, &heard).samples, int(frameSamples - GetParam().firstValidSample % frameSamples));
    // The first decode ran on the data loaded by setData, so the stream can be taken up here from
    // the buffer's end.
    const StreamedPlay rest = playStreamed(id, clip, buffers.back().data(), 8192);
    heard.insert(heard.end(), rest.frames.begin(), rest.frames.end());
    EXPECT_EQ(heard, expectedFrames(fixtureClip, GetParam().firstValidSample));
}

// For ATRAC3plus the second word of an 8-byte fact is the offset, and 0 there stands for 0x800. In
// a 12-byte fact the third word counts instead, less 0xB8: 0x400 + 0xB8 gives 0x400.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtracSampleOffset,
    testing::Values(OffsetCase{"PlusEightByteFact", Plus, u32(90112) + u32(0x400), 0x400 + 0x170},
                    OffsetCase{"PlusTwelveByteFactLessItsBias", Plus, u32(90112) + u32(0) + u32(0x400 + 0xB8), 0x400 + 0x170},
                    OffsetCase{"PlusZeroOffsetIsTheDefault", Plus, u32(90112) + u32(0), 0x800 + 0x170},
                    OffsetCase{"Atrac3ShortOffset", Three, u32(68608) + u32(0x200), 0x200 + 0x45},
                    OffsetCase{"Atrac3LongOffset", Three, u32(68608) + u32(0x800), 0x800 + 0x45}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

TEST_F(AtracStandIn, InMemoryDataTakesNoMoreBytes) {
    const int id = setData(clipBytes(fixture("at3_short_1000L_2000R")), 8192);
    const StreamInfo info = streamInfo(id);
    EXPECT_EQ(info.write, buffers.back().data());
    EXPECT_EQ(info.writable, 0u);
    // Even 0 bytes are refused, so a caller has to look at `writable` before adding.
    EXPECT_EQ(sceAtracAddStreamData(id, 0), AtracErrorAllDataLoaded);
}

TEST_F(AtracStandIn, StarvedStreamWaitsForDataThenGoesOn) {
    const Fixture& fixtureClip = fixture("at3p_stereo_1000L_1500R");
    const std::string clip = clipBytes(fixtureClip);
    const int id = setData(clip, 8192);
    std::vector<int16_t> heard;
    Decoded call{};
    int calls = 0;
    while ((call = decodeFrame(id, &heard)).result == 0) ++calls;
    EXPECT_EQ(call.result, AtracErrorNotEnoughData);
    // Running dry is not the end of the clip: the flag stays 0 and the id remains usable.
    EXPECT_EQ(call.end, 0);
    EXPECT_EQ(calls, 9);  // ten whole frames in the first lap, one dropped at setup
    const StreamInfo info = streamInfo(id);
    // One byte over the room is refused as a whole. Nothing is taken in, so playStreamed below
    // still finds the stream asking for byte 8192.
    EXPECT_EQ(sceAtracAddStreamData(id, info.writable + 1), AtracErrorAddTooMuch);
    const StreamedPlay rest = playStreamed(id, clip, buffers.back().data(), 8192);
    heard.insert(heard.end(), rest.frames.begin(), rest.frames.end());
    EXPECT_EQ(heard, expectedFrames(fixtureClip));
}

TEST_F(AtracStandIn, OutputAddressRules) {
    const Fixture& fixtureClip = fixture("at3p_mono_speech");
    const int id = setData(clipBytes(fixtureClip), 1u << 20);
    // Two samples more than a full stereo frame, so that the address shifted by one byte still has
    // room behind it.
    std::vector<uint16_t> out(4098);
    int samples = 0, end = 0, remaining = 0;
    EXPECT_EQ(sceAtracDecodeData(id, reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(out.data()) + 1), &samples,
                                 &end, &remaining),
              AtracErrorOddOutput);
    EXPECT_EQ(sceAtracDecodeData(id, nullptr, &samples, &end, &remaining), 0);  // decoded and dropped
    // Still the first frame's 1680 samples: the refused odd address has used nothing up, while the
    // call with a null output does move the stream on.
    EXPECT_EQ(samples, 1680);
    std::vector<int16_t> heard;
    EXPECT_EQ(decodeFrame(id, &heard).samples, 2048);
    // Continues at 1680, behind the frame that was decoded without being stored.
    EXPECT_EQ(heard, frameRange(expectedFrames(fixtureClip), 1680, 2048));
}

TEST_F(AtracStandIn, InjectedFaultsFailAndChangeNothing) {
    const Fixture& fixtureClip = fixture("at3p_stereo_1000L_1500R");
    const std::string clip = clipBytes(fixtureClip);
    failCall(FaultCall::AtracSetData);
    EXPECT_LT(setData(clip, 8192), 0);
    EXPECT_EQ(atracIdsInUse(), 0);
    const int id = setData(clip, 8192);
    // The failed attempt left id 0 free, and the fault is spent after one call.
    ASSERT_EQ(id, 0);
    failCall(FaultCall::AtracGetStreamInfo);
    uint8_t* write = nullptr;
    uint32_t writable = 0, offset = 0;
    EXPECT_LT(sceAtracGetStreamDataInfo(id, &write, &writable, &offset), 0);
    failCall(FaultCall::AtracAddStream);
    // With nothing injected, adding 0 bytes to a stream that still has room is a harmless request,
    // so the error here comes from the fault.
    EXPECT_LT(sceAtracAddStreamData(id, 0), 0);
    failCall(FaultCall::AtracDecode);
    EXPECT_LT(decodeFrame(id).result, 0);
    std::vector<int16_t> heard;
    // The first frame is still to come: the failed decode did not consume it, and a caller may
    // simply try again.
    EXPECT_EQ(decodeFrame(id, &heard).samples, 1680);
    EXPECT_EQ(heard, frameRange(expectedFrames(fixtureClip), 0, 1680));
}
