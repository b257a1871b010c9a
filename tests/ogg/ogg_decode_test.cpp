/*
 * Checks that an Ogg clip decodes to the same frames as a loose file and as a pack entry, and that
 * these agree with an independently made reference. One decoder is opened by path, read to its end
 * and closed, then reused for the pack. The two passes ask for different fill sizes, 7001 frames
 * and EngineFill, so equal results also show that the frames do not depend on how the reads are
 * divided.
 */
#include <gtest/gtest.h>

#include "firmware/stand_in.h"
#include "ogg_test_media.h"
#include "playback/decoder_table.h"

using namespace parlando;
using namespace ogg_test;

namespace {

struct ClipCase {
    const char* name;
    uint16_t channels;
    uint32_t sampleRate;
};

class OggClip : public testing::TestWithParam<ClipCase> {
protected:
    Stick stick;
    ClipDecoder decoder{};
    void SetUp() override { initOggDecoder(&decoder); }
};

// The clip sits between two other Ogg clips in the pack: a read outside it would show as
// frames of another stream.
TEST_P(OggClip, PackAndLooseGiveTheFramesOfAnIndependentDecode) {
    const ClipCase clip = GetParam();
    const std::string bytes = readFile(fixture(clip.name));
    const std::string loosePath = stick.put(std::string("zero/ogg/v2.ogg"), bytes);
    const PackLayout layout = buildPack("ogg", {readFile(fixture("stereo_22050")), bytes,
                                                readFile(fixture("mono_48000"))});
    const std::string packPath = stick.put("zero/voice.pak", layout.bytes);

    ASSERT_EQ(decoder.open(loosePath.c_str(), 0), 1);
    EXPECT_EQ(decoder.formatTag, 0x99);
    EXPECT_EQ(decoder.channels, clip.channels);
    EXPECT_EQ(decoder.sampleRate, clip.sampleRate);
    // The format fields keep the clip's own channel count: mono at 22050 Hz gives 2 bytes per
    // frame and 44100 per second. The decoded frames hold two samples even then, hence the
    // divisions by 2 below.
    EXPECT_EQ(decoder.blockAlign, 2 * clip.channels);
    EXPECT_EQ(decoder.byteRate, 2u * clip.channels * clip.sampleRate);
    const int32_t total = decoder.totalFrames;
    const Decoded loose = decodeToEnd(decoder, 7001);
    decoder.close();

    const ClipSource source = openPackClip(packPath, layout.entries[1]);
    ASSERT_EQ(decoder.open(&source, 1), 1);
    EXPECT_EQ(decoder.totalFrames, total);
    const Decoded pack = decodeToEnd(decoder, EngineFill);
    decoder.close();

    EXPECT_EQ(pack.frames, loose.frames);
    EXPECT_EQ(int64_t(pack.frames.size() / 2), total);
    EXPECT_EQ(decoder.framesDelivered, total);
    EXPECT_TRUE(pack.silenceAfterShares);
    EXPECT_TRUE(loose.silenceAfterShares);
    // The last share is left out, as the clip's end may cut it short.
    for (size_t i = 0; i + 1 < pack.shares.size(); ++i) EXPECT_EQ(pack.shares[i], EngineFill) << "fill " << i;

    const std::vector<int16_t> reference = referenceFrames(fixture(clip.name), clip.channels);
    ASSERT_EQ(reference.size(), pack.frames.size());
    EXPECT_LE(largestDifference(reference, pack.frames), ReferenceTolerance);
    // Mono comes out as stereo, with the same sample in both channels.
    if (clip.channels == 1) {
        for (size_t i = 0; i < pack.frames.size(); i += 2) ASSERT_EQ(pack.frames[i], pack.frames[i + 1]) << "frame " << i / 2;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OggClip,
                         testing::Values(ClipCase{"mono_22050", 1, 22050}, ClipCase{"mono_48000", 1, 48000},
                                         ClipCase{"stereo_22050", 2, 22050}, ClipCase{"stereo_48000", 2, 48000},
                                         ClipCase{"stereo_44100_long", 2, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
