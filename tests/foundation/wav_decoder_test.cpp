/*
 * Checks the wav decoder, from the header checks at opening to the silence behind the last frame.
 * A clip comes either as a loose file, which the decoder opens and closes itself, or as a stretch
 * of an open voice pack, whose file stays with the pack. In both cases decode fills a stereo
 * buffer with as many frames as are left, writes zeros behind them and reports how many were real.
 * The clips are built in memory and then damaged or extended byte by byte to reach each limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"
#include "sys/firmware.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;
using testing_media::rampSamples;
using testing_media::packBytes;
using testing_media::wavClip;
using testing_media::writeFile;

namespace {

// Frames asked for in one call. It exceeds most of the clips here, so a single call shows the end
// of the clip and the silence after it.
constexpr int32_t Half = 24000;
const char* const LoosePath = "ms0:/PSP/parlando/zero/wav/v1.wav";

class WavDecoder : public testing::Test {
protected:
    // Sets the function pointers, so close() can be called in the destructor even if the test
    // never opened a clip.
    WavDecoder() { initWavDecoder(&decoder); }
    ~WavDecoder() override { decoder.close(); }

    bool openLoose(const std::string& clip) {
        writeFile(machine.onStick("PSP/parlando/zero/wav/v1.wav"), clip);
        // The second argument tells what the first one points to: 0 for a path, 1 for a
        // ClipSource.
        return decoder.open(LoosePath, 0) == 1;
    }

    // Opens the clip with id 2 of a pack that holds `clip` between two other clips.
    bool openInPack(const std::string& clip) {
        // Filled with 0x5555, so samples read beyond the clip's own end differ from both silence
        // and the clip.
        const std::string neighbour = wavClip(2, 44100, std::vector<int16_t>(4000, 0x5555));
        writeFile(machine.onStick("PSP/parlando/zero/voice.pak"),
                  packBytes("wav", {{1, neighbour}, {2, clip}, {3, neighbour}}));
        if (!openVoicePack(&voicePack_, "ms0:/PSP/parlando/zero/voice.pak")) return false;
        const VoicePackEntry* entry = findVoiceEntry(&voicePack_, 2);
        const ClipSource source{voicePack_.file, entry->offset, entry->size};
        // The pack's file is placed at the clip's first byte beforehand, so these tests do not
        // show whether open would seek there by itself.
        fileSeek(source.file, entry->offset, 0);
        // The source exists only until this function returns, while decoding comes later. The
        // decoder has to keep its own copy of the file, offset and size.
        return decoder.open(&source, 1) == 1;
    }

    std::vector<int16_t> decode(int32_t frames, int32_t& delivered) {
        // Two samples per frame, preset to 0x7777. Zeros found behind the clip must have been
        // written by the decoder, as an untouched buffer would not pass for silence.
        std::vector<int16_t> out(size_t(frames) * 2, 0x7777);
        delivered = decoder.decode(out.data(), frames);
        return out;
    }

    Machine machine;
    ClipDecoder decoder{};
    // The fixture's destructor does not close this, so a test that opened a pack closes it itself.
    VoicePackReader voicePack_{};
};

}  // namespace

TEST_F(WavDecoder, MonoIsSpreadToBothChannelsThenSilence) {
    const std::vector<int16_t> samples = rampSamples(10, -300, 71);
    ASSERT_TRUE(openLoose(wavClip(1, 22050, samples)));
    EXPECT_EQ(decoder.channels, 1);
    EXPECT_EQ(decoder.sampleRate, 22050u);
    EXPECT_EQ(decoder.totalFrames, 10);
    int32_t delivered = 0;
    const std::vector<int16_t> out = decode(Half, delivered);
    EXPECT_EQ(delivered, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], samples[i]);
        EXPECT_EQ(out[2 * i + 1], samples[i]);
    }
    EXPECT_TRUE(std::all_of(out.begin() + 20, out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(decoder.framesDelivered, 10);
    // Asking again after the end is allowed and gives a silent buffer with no frames delivered.
    EXPECT_EQ(decode(Half, delivered)[0], 0);
    EXPECT_EQ(delivered, 0);
}

TEST_F(WavDecoder, WholeClipAtOnceEqualsSmallFills) {
    const std::vector<int16_t> samples = rampSamples(2 * 30011);
    ASSERT_TRUE(openLoose(wavClip(2, 44100, samples)));
    std::vector<int16_t> heard;
    // Starts at 1 only to enter the loop. The 30011 frames take 18 full fills of 1600, one of
    // 1211, and a last call that delivers 0 and ends it.
    for (int32_t delivered = 1; delivered > 0;) {
        const std::vector<int16_t> out = decode(1600, delivered);
        heard.insert(heard.end(), out.begin(), out.begin() + 2 * delivered);
    }
    EXPECT_EQ(heard, samples);
    EXPECT_EQ(decoder.framesDelivered, 30011);
}

TEST_F(WavDecoder, StereoDataSizeNotAMultipleOfFourDeliversWholeFrames) {
    std::string clip = wavClip(2, 44100, rampSamples(2 * 700));
    clip += "\x01\x02";
    // Byte 40 of the 44-byte header holds the size of the data chunk. 2802 bytes divided by 4 per
    // frame give 700 frames, and the 2 bytes left over must not become a frame.
    const uint32_t oddSize = 700 * 4 + 2;
    std::memcpy(clip.data() + 40, &oddSize, 4);
    ASSERT_TRUE(openLoose(clip));
    EXPECT_EQ(decoder.totalFrames, 700);
    int32_t delivered = 0;
    decode(Half, delivered);
    EXPECT_EQ(delivered, 700);
}

TEST_F(WavDecoder, PackClipEndsAtItsOwnLastWholeFrame) {
    std::string clip = wavClip(2, 44100, rampSamples(2 * 1000));
    clip += "\x09\x09\x09";  // a partial frame at the clip's end, then the next clip's bytes
    ASSERT_TRUE(openInPack(clip));
    int32_t delivered = 0;
    const std::vector<int16_t> out = decode(Half, delivered);
    EXPECT_EQ(delivered, 1000);
    EXPECT_EQ(out[2 * 999 + 1], rampSamples(2 * 1000)[1999]);
    EXPECT_EQ(out[2 * 1000], 0);
    // The file stands right behind the 1000 frames, so the three stray bytes and the neighbour's
    // data were not even read.
    EXPECT_EQ(fileTell(voicePack_.file), findVoiceEntry(&voicePack_, 2)->offset + 44 + 4000);
    decoder.close();
    // Closing the decoder must leave the pack's file alone, since other clips are still to be read
    // from it.
    EXPECT_NE(voicePack_.file, 0);
    EXPECT_EQ(standin::openFileCount(), 1);  // the pack stays open
    closeVoicePack(&voicePack_);
}

// What is heard and the voice's length agree: exactly the data chunk's frames, never the chunks
// behind it, and nothing for a data chunk of size 0 whatever bytes follow it.
class WavDataChunk : public WavDecoder, public testing::WithParamInterface<bool> {
protected:
    // True plays the clip from a pack, false from a loose file; both must give the same result.
    bool open(const std::string& clip) { return GetParam() ? openInPack(clip) : openLoose(clip); }
};

TEST_P(WavDataChunk, ChunksBehindTheSamplesAreNotPlayed) {
    const std::vector<int16_t> samples = rampSamples(2 * 1000);
    std::string list = "LIST";
    // 0x188 is 392, which is "INFO" and "ISFT" with 4 bytes each and 384 bytes of text. With its
    // 8-byte head the chunk has 400 bytes and would be heard as 100 more stereo frames if the
    // decoder read on to the end of the clip.
    list += std::string("\x88\x01\0\0", 4) + "INFOISFT" + std::string(384, 'x');
    ASSERT_TRUE(open(wavClip(2, 44100, samples) + list));
    EXPECT_EQ(decoder.totalFrames, 1000);
    int32_t delivered = 0;
    const std::vector<int16_t> out = decode(Half, delivered);
    EXPECT_EQ(delivered, 1000);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 2000), samples);
    EXPECT_TRUE(std::all_of(out.begin() + 2000, out.end(), [](int16_t s) { return s == 0; }));
    decode(Half, delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(decoder.framesDelivered, 1000);
    closeVoicePack(&voicePack_);
}

TEST_P(WavDataChunk, DataSizeZeroPlaysNothing) {
    std::string clip = wavClip(1, 22050, rampSamples(3000));
    // Only the size field is cleared; the 6000 bytes of samples remain. A decoder that took 0 to
    // mean "up to the end of the clip" would play them.
    clip.replace(40, 4, std::string(4, '\0'));
    ASSERT_TRUE(open(clip));
    EXPECT_EQ(decoder.totalFrames, 0);
    // A value no decode can return, so the 0 below must have been set by the call.
    int32_t delivered = -1;
    const std::vector<int16_t> out = decode(Half, delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    closeVoicePack(&voicePack_);
}

INSTANTIATE_TEST_SUITE_P(PackAndLoose, WavDataChunk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Pack" : "Loose"; });

TEST_F(WavDecoder, PackClipsUnder2048BytesAreRefused) {
    const std::string small = wavClip(2, 44100, rampSamples(2 * 500));  // 2044 bytes
    ASSERT_EQ(small.size(), 2044u);
    // 2044 and 3 make 2047 bytes, one too few; a fourth byte reaches the limit. The samples are
    // the same in both, so only the clip's size in the pack decides.
    EXPECT_FALSE(openInPack(small + "123"));
    closeVoicePack(&voicePack_);
    EXPECT_TRUE(openInPack(small + "1234"));
    closeVoicePack(&voicePack_);
}

// The bytes replace those at the offset in an otherwise valid header. They are held in a
// std::string because several contain zeros, which a plain C string would cut off.
struct RefusedHeader {
    const char* name;
    size_t offset;
    std::string bytes;
};

void PrintTo(const RefusedHeader& c, std::ostream* os) { *os << c.name; }


class WavHeaderRefusal : public WavDecoder, public testing::WithParamInterface<RefusedHeader> {};

TEST_P(WavHeaderRefusal, OpenFailsAndTheLooseFileIsClosed) {
    std::string clip = wavClip(2, 44100, rampSamples(200));
    clip.replace(GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
    EXPECT_FALSE(openLoose(clip));
    // The file was already open when the header was rejected, so open itself has to close it. The
    // close() after it must then find nothing to do.
    EXPECT_EQ(standin::openFileCount(), 0);
    decoder.close();
}

// Each case damages one field. The format chunk's size at 16 becomes 18 instead of 16, and the
// chunk name at 36 shows that the samples must follow the format directly. In the last case a
// block of 2 bytes for two channels leaves one byte per sample, and only 16-bit samples are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavHeaderRefusal,
    testing::Values(RefusedHeader{"NotRiff", 0, "RIFX"}, RefusedHeader{"NotWave", 8, "AVI "},
                    RefusedHeader{"NoFmt", 12, "junk"}, RefusedHeader{"EighteenByteFmt", 16, std::string("\x12", 1)},
                    RefusedHeader{"NoDataAt36", 36, "LIST"}, RefusedHeader{"ZeroChannels", 22, std::string("\0", 1)},
                    RefusedHeader{"ThreeChannels", 22, "\x03"},
                    RefusedHeader{"BlockAlignZero", 32, std::string("\0\0", 2)},
                    RefusedHeader{"EightBitSamples", 32, std::string("\x02\0", 2)}),
    [](const testing::TestParamInfo<RefusedHeader>& info) { return std::string(info.param.name); });

TEST_F(WavDecoder, ShortOrMissingLooseFileIsRefused) {
    // One byte short of the 44-byte header.
    EXPECT_FALSE(openLoose(wavClip(1, 22050, {}).substr(0, 43)));
    std::filesystem::remove(machine.onStick("PSP/parlando/zero/wav/v1.wav"));
    EXPECT_EQ(decoder.open(LoosePath, 0), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
}

TEST_F(WavDecoder, CloseAfterInitAndTwiceDoesNothing) {
    decoder.close();
    ASSERT_TRUE(openLoose(wavClip(1, 22050, rampSamples(100))));
    EXPECT_EQ(standin::openFileCount(), 1);
    decoder.close();
    decoder.close();
    EXPECT_EQ(standin::openFileCount(), 0);
    int32_t delivered = -1;
    // Decoding after close is permitted and delivers nothing.
    decode(100, delivered);
    EXPECT_EQ(delivered, 0);
}

TEST_F(WavDecoder, ReadErrorMidClipEndsItWithSilence) {
    ASSERT_TRUE(openLoose(wavClip(2, 44100, rampSamples(2 * 5000))));
    // Set after the clip was opened, so the header was read properly and the failure hits the
    // first read of samples. It is treated as the end of the clip, and the whole buffer must still
    // be filled with zeros.
    standin::failCall(standin::FaultCall::IoRead);
    int32_t delivered = -1;
    const std::vector<int16_t> out = decode(1000, delivered);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// The order matters beyond this table: without a usable pack, start-up takes the first row whose
// folder exists, so moving a row changes which format wins.
TEST(DecoderTable, RowsInProbeOrder) {
    EXPECT_STREQ(decoderTable[0].name, "at3");
    EXPECT_STREQ(decoderTable[1].name, "ogg");
    EXPECT_STREQ(decoderTable[2].name, "wav");
    EXPECT_EQ(decoderTable[2].init, &initWavDecoder);
}
