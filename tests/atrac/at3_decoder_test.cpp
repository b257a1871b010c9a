// The "at3" decoder through the stand-in's ATRAC library, in pack and loose-file mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "at3_clips.h"
#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"
#include "sys/firmware.h"
#include "test_media.h"

using namespace parlando;
using namespace at3_clips;
using testing_media::Machine;
using testing_media::packBytes;
using testing_media::writeFile;

namespace {

// Counted in stereo frames, so a buffer for one such fill holds 48000 samples.
constexpr int32_t Half = 24000;
// Names the same file that openLoose writes through machine.onStick: the handheld's path here, the
// path below the stick's root there. The two must be changed together.
const char* const LoosePath = "ms0:/PSP/parlando/zero/at3/v1.at3";
const char* const PackPath = "ms0:/PSP/parlando/zero/voice.pak";

class At3Decoder : public testing::Test {
protected:
    At3Decoder() { initAt3Decoder(&decoder); }
    ~At3Decoder() override {
        // The decoder goes first because a pack clip is read through the file that voicePack_
        // holds open. Tests that have closed the decoder already rely on a second close being
        // harmless.
        decoder.close();
        closeVoicePack(&voicePack_);
    }

    bool openLoose(const std::string& clip) {
        writeFile(machine.onStick("PSP/parlando/zero/at3/v1.at3"), clip);
        // Started before open, so the read of the clip's header counts as the first entry of the
        // log.
        standin::startIoReadLog();
        return decoder.open(LoosePath, 0) == 1;
    }

    // Opens the clip with id 2 of a pack that holds `clip` between two other clips.
    bool openInPack(const std::string& clip) {
        // A real clip on both sides means that a read straying over either end would fetch
        // plausible ATRAC data; the positions in the read log give it away.
        const std::string neighbour = clipBytes(fixture("at3_short_1000L_2000R"));
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"),
                  packBytes("at3", {{1, neighbour}, {2, clip}, {3, neighbour}}));
        if (!openVoicePack(&voicePack_, PackPath)) return false;
        const VoicePackEntry* entry = findVoiceEntry(&voicePack_, 2);
        clipStart = entry->offset;
        const ClipSource source{voicePack_.file, entry->offset, entry->size};
        // Leaves the file at the clip's first byte, where packBytesReadInSequence expects the
        // first read. Seeking and reading the pack's index come before the log starts and so are
        // not counted.
        fileSeek(source.file, entry->offset, 0);
        standin::startIoReadLog();
        return decoder.open(&source, 1) == 1;
    }

    std::vector<int16_t> decode(int32_t frames, int32_t& delivered) {
        // The 0x7777 pattern shows up samples that the decoder left unwritten: a short fill has to
        // be padded with zeros, and leftover pattern fails the checks for silence.
        std::vector<int16_t> out(size_t(frames) * 2, 0x7777);
        delivered = decoder.decode(out.data(), frames);
        return out;
    }

    // Decodes in fills of `fill` frames until a fill comes short; every frame of the clip's share.
    std::vector<int16_t> decodeAll(int32_t fill) {
        std::vector<int16_t> heard;
        // Starting at `fill` lets the first pass run. A clip whose length is an exact multiple of
        // `fill` ends with one more call that delivers 0 frames.
        for (int32_t delivered = fill; delivered == fill;) {
            const std::vector<int16_t> out = decode(fill, delivered);
            heard.insert(heard.end(), out.begin(), out.begin() + 2 * delivered);
            EXPECT_TRUE(std::all_of(out.begin() + 2 * delivered, out.end(), [](int16_t s) { return s == 0; }));
        }
        return heard;
    }

    // Bytes read from the pack since the clip was opened, each read checked to start where the
    // previous one stopped and to stay inside the clip.
    uint64_t packBytesReadInSequence(uint32_t clipSize) {
        uint64_t total = 0;
        int64_t next = clipStart;
        for (const standin::IoReadRecord& read : standin::ioReadLog()) {
            EXPECT_EQ(read.position, next);
            // Checks the bytes asked for, not those received: a request reaching into the next
            // clip fails even if the read comes back short.
            EXPECT_LE(read.position + read.requested, int64_t(clipStart) + clipSize);
            // Moves on by what was read, so a short read must be continued from its own end. A
            // failed read has a negative result and adds nothing to the position or to the total.
            if (read.result > 0) next += read.result;
            total += uint64_t(std::max<int64_t>(read.result, 0));
        }
        return total;
    }

    Machine machine;
    ClipDecoder decoder{};
    VoicePackReader voicePack_{};
    // Set by openInPack from the pack's index; the expected positions in the read log are counted
    // from here.
    uint32_t clipStart = 0;
};

// Clip, mode and fill size: the frames equal FFmpeg's decode after the firmware's delay.
class At3FixtureDecode : public At3Decoder,
                         public testing::WithParamInterface<std::tuple<std::string, bool, int32_t>> {};

TEST_P(At3FixtureDecode, FramesEqualFfmpegsDecode) {
    const auto& [name, fromPack, fill] = GetParam();
    const Fixture& fixtureClip = fixture(name);
    const std::string clip = clipBytes(fixtureClip);
    ASSERT_TRUE(fromPack ? openInPack(clip) : openLoose(clip));
    EXPECT_EQ(decoder.totalFrames, int32_t(fixtureClip.totalFrames));
    EXPECT_EQ(decoder.channels, fixtureClip.channels);
    EXPECT_EQ(decoder.sampleRate, 44100u);
    EXPECT_EQ(decoder.blockAlign, fixtureClip.frameBytes);
    const std::vector<int16_t> expected = expectedFrames(fixtureClip);
    const std::vector<int16_t> heard = decodeAll(fill);
    EXPECT_EQ(heard.size(), expected.size());
    // The comparison is a plain bool so that a failure prints one index instead of two whole
    // clips. The four-iterator form of mismatch stops at the shorter one, so differing lengths are
    // fine here.
    EXPECT_TRUE(heard == expected) << "first difference at sample "
                                   << std::mismatch(heard.begin(), heard.end(), expected.begin(), expected.end()).first -
                                          heard.begin();
    EXPECT_EQ(decoder.framesDelivered, int32_t(expected.size() / 2));
    // Starts at -1 so that the 0 expected below must have been written by the decoder.
    int32_t delivered = -1;
    decode(100, delivered);
    EXPECT_EQ(delivered, 0);
    if (fromPack) {
        // Together with the sequence check this means that the clip is read once from end to end:
        // no byte twice, none left out.
        EXPECT_EQ(packBytesReadInSequence(uint32_t(clip.size())), clip.size());
    }
}

// Four clips in two modes with three fills make 24 cases. 777 divides neither 1024 nor 2048, so
// fills end in the middle of a codec frame and the rest has to be carried over to the next call.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, At3FixtureDecode,
    testing::Combine(testing::Values("at3_stereo_440L_880R", "at3_short_1000L_2000R", "at3p_stereo_1000L_1500R",
                                     "at3p_mono_speech"),
                     testing::Bool(), testing::Values(Half, 1600, 777)),
    [](const testing::TestParamInfo<std::tuple<std::string, bool, int32_t>>& info) {
        return std::get<0>(info.param) + (std::get<1>(info.param) ? "_pack_" : "_loose_") +
               std::to_string(std::get<2>(info.param));
    });

TEST_F(At3Decoder, AHalfIsMetFromManyFirmwareFramesAndTheLeftoverIsKept) {
    const Fixture& fixtureClip = fixture("at3p_stereo_1000L_1500R");
    ASSERT_TRUE(openLoose(clipBytes(fixtureClip)));
    // Taken after open, so that only the decode calls made by the fills are counted.
    const uint32_t callsBefore = standin::callCount(standin::FaultCall::AtracDecode);
    int32_t delivered = 0;
    std::vector<int16_t> heard = decode(Half, delivered);
    EXPECT_EQ(delivered, Half);
    // 1680 + 11 x 2048 = 24208: twelve frames, 208 frames left in the decode buffer.
    EXPECT_EQ(standin::callCount(standin::FaultCall::AtracDecode) - callsBefore, 12u);
    const std::vector<int16_t> small = decode(208, delivered);
    EXPECT_EQ(delivered, 208);
    // Still twelve: the 208 frames came out of the leftover without another call to the library.
    EXPECT_EQ(standin::callCount(standin::FaultCall::AtracDecode) - callsBefore, 12u);
    heard.insert(heard.end(), small.begin(), small.end());
    const std::vector<int16_t> expected = expectedFrames(fixtureClip);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
}

TEST_F(At3Decoder, ClipInsideTheHeaderBufferIsReadOnce) {
    ASSERT_TRUE(openLoose(clipBytes(fixture("at3_short_1000L_2000R"))));
    decodeAll(Half);
    const std::vector<standin::IoReadRecord> reads = standin::ioReadLog();
    // 5836 bytes are the whole file, 76 bytes of headers and 15 frames of 384. The first read
    // brings in everything, and decoding to the end must not go back to the file.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].position, 0);
    EXPECT_EQ(reads[0].result, 5836);
}

// 12 ATRAC3 frames behind a 308-byte chunk: 5000 bytes in all.
std::string fiveThousandByteClip() {
    const Parts parts = splitClip(clipBytes(fixture("at3_short_1000L_2000R")));
    const std::vector<std::string> frames(parts.frames.begin(), parts.frames.begin() + 12);
    // The size adds up as 76 bytes of headers, 8 + 308 for the LIST chunk and 12 x 384 = 4608 of
    // audio. The fact body is written anew because the total has to match the 12 frames kept; its
    // second word keeps the sample offset of 1024.
    return assembleClip(parts.fmtChunk, u32(12 * 1024) + u32(1024), {chunk("LIST", std::string(308, 'L'))}, frames);
}

TEST_F(At3Decoder, FiveThousandBytePackClipIsReadAsExactly5000Bytes) {
    const std::string clip = fiveThousandByteClip();
    ASSERT_EQ(clip.size(), 5000u);
    ASSERT_TRUE(openInPack(clip));
    const std::vector<int16_t> heard = decodeAll(Half);
    std::vector<int16_t> expected = expectedFrames(fixture("at3_short_1000L_2000R"));
    // The shortened clip must sound like the start of the full one: 12 x 1024 = 12288 samples less
    // the 1093 skipped at the start leave 11195 stereo frames.
    expected.resize(2 * (12 * 1024 - Atrac3Start));
    EXPECT_EQ(heard, expected);
    const std::vector<standin::IoReadRecord> reads = standin::ioReadLog();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].position, clipStart);
    // The request itself has to stop at the clip's end, although the pack goes on with the next
    // clip behind it.
    EXPECT_EQ(reads[0].requested, 5000u);
}

// A pack entry shorter than its RIFF header claims: the stream is fed from the clip's own
// bytes and zero bytes, never from the next clip.
TEST_F(At3Decoder, StreamingPackClipNeverReadsPastItsEnd) {
    const Fixture& fixtureClip = fixture("at3p_stereo_1000L_1500R");
    // Keeps the 92 header bytes and 30 of the 44 frames of 744 bytes. The header is left as it
    // was, so it still promises the full length.
    const std::string clip = clipBytes(fixtureClip).substr(0, 92 + 30 * 744);
    ASSERT_TRUE(openInPack(clip));
    const std::vector<int16_t> heard = decodeAll(Half);
    EXPECT_EQ(packBytesReadInSequence(uint32_t(clip.size())), clip.size());
    const std::vector<int16_t> expected = expectedFrames(fixtureClip);
    // 30 x 2048 = 61440 samples less the 2416 skipped leave 59024 frames decoded from real data.
    // What follows is made from zero bytes, so its content and length are not compared.
    const size_t wholeFrames = 2 * (30 * 2048 - Atrac3plusStart);
    ASSERT_GE(heard.size(), wholeFrames);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + ptrdiff_t(wholeFrames), heard.begin()));
}

TEST_F(At3Decoder, ChunkBetweenFactAndDataWithinTheHeaderBufferIsWalked) {
    const Fixture& fixtureClip = fixture("at3p_mono_speech");
    const Parts parts = splitClip(clipBytes(fixtureClip));
    // The LIST chunk moves the data 4008 bytes further back, so its place must be found by walking
    // the chunks, not taken from a fixed offset.
    ASSERT_TRUE(openLoose(assembleClip(parts.fmtChunk, parts.factBody, {chunk("LIST", std::string(4000, 'x'))},
                                       parts.frames)));
    EXPECT_EQ(decodeAll(Half), expectedFrames(fixtureClip));
}

// The clip is a function, not a string, so it is built when its case runs; the lambdas in the list
// convert to this pointer because they capture nothing.
struct Refusal {
    const char* name;
    std::string (*clip)();
};

std::string plusClip() { return clipBytes(fixture("at3p_stereo_1000L_1500R")); }
std::string patched(size_t offset, const std::string& bytes) {
    std::string clip = plusClip();
    // Overwrites bytes without changing the length, so every other offset and size in the file
    // still holds and the patched field is the one thing wrong.
    clip.replace(offset, bytes.size(), bytes);
    return clip;
}
Parts plusParts() { return splitClip(plusClip()); }

class At3Refusal : public At3Decoder, public testing::WithParamInterface<Refusal> {};

TEST_P(At3Refusal, OpenFailsAndReleasesWhatItTook) {
    EXPECT_FALSE(openLoose(GetParam().clip()));
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_EQ(standin::atracIdsInUse(), 0);
    // Closing after a failed open must be harmless too, and the fixture's destructor closes once
    // more.
    decoder.close();
}

// Offsets count from the start of the file: RIFF size at 4, fmt size at 16, format tag at 20,
// channels at 22, rate at 24, block align at 32. Values containing a zero byte are given with
// their length, or the string would end at the zero. A fmt size of 0xFFFFFFF0 added to the body's
// offset 20 in 32 bits wraps to 4, inside the file. 32820 is the true RIFF size, 92 + 44 x 744 -
// 8, so one less leaves the data a byte too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, At3Refusal,
    testing::Values(
        Refusal{"Under2048Bytes", [] { return plusClip().substr(0, 2047); }},
        Refusal{"NotRiff", [] { return patched(0, "RIFX"); }},
        Refusal{"NotWave", [] { return patched(8, "AVI "); }},
        Refusal{"NoFmt", [] { return patched(12, "fmt_"); }},
        Refusal{"FmtUnder16Bytes", [] { return patched(16, u32(15)); }},
        Refusal{"FmtSizeThatWraps", [] { return patched(16, u32(0xFFFFFFF0)); }},
        Refusal{"PcmFormatTag", [] { return patched(20, std::string("\x01\x00", 2)); }},
        Refusal{"ThreeChannels", [] { return patched(22, std::string("\x03\x00", 2)); }},
        Refusal{"BlockAlign2049", [] { return patched(32, std::string("\x01\x08", 2)); }},
        Refusal{"FactUnderFourBytes",
                [] { const Parts p = plusParts(); return assembleClip(p.fmtChunk, p.factBody.substr(0, 2), {}, p.frames); }},
        Refusal{"NoFact",
                [] { const Parts p = plusParts(); return assembleClip(p.fmtChunk, "", {chunk("junk", p.factBody)}, p.frames, false); }},
        Refusal{"DataRightAfterFmt",
                [] { const Parts p = plusParts(); return assembleClip(p.fmtChunk, "", {}, p.frames, false); }},
        Refusal{"DataPastTheRiffSize", [] { return patched(4, u32(32820 - 1)); }},
        Refusal{"ChunkPastTheRiffSize", [] { return patched(4, u32(88)); }},
        Refusal{"ChunksBeforeDataPastTheHeaderBuffer",
                [] { const Parts p = plusParts(); return assembleClip(p.fmtChunk, p.factBody, {chunk("LIST", std::string(8100, 'x'))}, p.frames); }},
        Refusal{"FirmwareRefusesTheRate", [] { return patched(24, u32(48000)); }}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(At3Decoder, FormatFieldsAreCopiedBeforeTheLaterChecks) {
    EXPECT_FALSE(openLoose(patched(20, std::string("\x01\x00", 2))));
    EXPECT_EQ(decoder.formatTag, 1);
    EXPECT_EQ(decoder.channels, 2);
    // The values are those of the intact clip: 744 bytes for 2048 samples at 44100 Hz are 16020
    // bytes a second, rounded down. Only the tag was patched, and the fields stay readable after
    // the refusal.
    EXPECT_EQ(decoder.byteRate, 16020u);
    EXPECT_EQ(decoder.blockAlign, 744);
}

TEST_F(At3Decoder, FirmwareRefusalOfThePackClipLeavesThePackOpen) {
    standin::failCall(standin::FaultCall::AtracSetData);
    EXPECT_FALSE(openInPack(plusClip()));
    // The one open file is the pack, which belongs to voicePack_; this also shows that the refusal
    // came after the pack had been opened.
    EXPECT_EQ(standin::openFileCount(), 1);
    EXPECT_EQ(standin::atracIdsInUse(), 0);
}

TEST_F(At3Decoder, CloseReleasesTheIdAndTheLooseFileAndMayBeRepeated) {
    // Closing a decoder that has been initialised but not opened is allowed as well.
    decoder.close();
    ASSERT_TRUE(openLoose(plusClip()));
    EXPECT_EQ(standin::openFileCount(), 1);
    EXPECT_EQ(standin::atracIdsInUse(), 1);
    int32_t delivered = 0;
    // Three thousand frames need two codec frames, 1680 + 2048 = 3728, so 728 decoded frames are
    // left over. After close they must not be heard: the next decode delivers 0 and silence.
    decode(3000, delivered);
    decoder.close();
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_EQ(standin::atracIdsInUse(), 0);
    const std::vector<int16_t> out = decode(100, delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    // The next clip takes the released id again.
    initAt3Decoder(&decoder);
    ASSERT_TRUE(openInPack(plusClip()));
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 1);  // the pack stays open
}

struct MidClipFault {
    const char* name;
    standin::FaultCall call;
};

class At3MidClipFault : public At3Decoder, public testing::WithParamInterface<MidClipFault> {};

TEST_P(At3MidClipFault, EndsTheClipAtTheFramesDelivered) {
    const Fixture& fixtureClip = fixture("at3p_stereo_1000L_1500R");
    ASSERT_TRUE(openLoose(clipBytes(fixtureClip)));
    int32_t delivered = 0;
    // Takes three codec frames, 1680 + 2 x 2048 = 5776, so 776 frames are left over when the fault
    // strikes. The test leaves open how many of the next fill still arrive, but it must be short,
    // padded with zeros and a true continuation of the clip.
    std::vector<int16_t> heard = decode(5000, delivered);
    ASSERT_EQ(delivered, 5000);
    standin::failCall(GetParam().call);
    const std::vector<int16_t> out = decode(Half, delivered);
    EXPECT_LT(delivered, Half);
    EXPECT_TRUE(std::all_of(out.begin() + 2 * delivered, out.end(), [](int16_t s) { return s == 0; }));
    heard.insert(heard.end(), out.begin(), out.begin() + 2 * delivered);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expectedFrames(fixtureClip).begin()));
    // The fault hits a single call, so the library would work again by now. Delivering 0 shows
    // that the decoder remembers that the clip has ended and does not resume it.
    decode(Half, delivered);
    EXPECT_EQ(delivered, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, At3MidClipFault,
                         testing::Values(MidClipFault{"StreamInfo", standin::FaultCall::AtracGetStreamInfo},
                                         MidClipFault{"AddStream", standin::FaultCall::AtracAddStream},
                                         MidClipFault{"Decode", standin::FaultCall::AtracDecode}),
                         [](const testing::TestParamInfo<MidClipFault>& info) { return std::string(info.param.name); });

TEST_F(At3Decoder, TableRowNamesTheDecoder) {
    // The row is checked by its position as well: "at3" has to stay the first one.
    EXPECT_STREQ(decoderTable[0].name, "at3");
    EXPECT_EQ(decoderTable[0].init, &initAt3Decoder);
}

}  // namespace
