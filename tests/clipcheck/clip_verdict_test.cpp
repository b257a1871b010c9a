// Every kind of clip a patch maker may bring, judged as a clip of a pack (a folder cliphoard
// packs) and as a loose clip of a game folder: the reason the handheld refuses it, or none.
#include <gtest/gtest.h>

#include <functional>

#include "clip_crafting.h"
#include "clip_sets.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using clipcraft::Wav;

// `bytes` is a function so that a clip is built, and its fixture read, when its test runs and not
// while the table is set up. An empty looseReason means that the clip plays too.
struct Case {
    const char* name;
    const char* format;
    std::function<std::string()> bytes;
    const char* packReason;   // "" when it plays
    const char* looseReason;
};

// The reasons differ in two rows, both from the 2048-byte minimum that holds for WAVE clips in
// packs but not for loose ones. 500 frames make 44 + 1000 = 1044 bytes: too short for a pack,
// playable loose. Cut to 40 bytes, the file ends inside its 44 bytes of header; the pack check
// stops at the length, while the loose check gets as far as the header. For ATRAC the minimum
// holds both ways, so 1500 bytes are refused twice.
const Case Cases[] = {
    {"wav_plain", "wav", [] { return clipcraft::wav({}); }, "", ""},
    {"wav_list_chunk_before_data", "wav", [] { return clipcraft::wav({.between = clipcraft::listChunk("Lavf59.27.100")}); },
     "chunk-before-data", "chunk-before-data"},
    {"wav_8_bit", "wav", [] { return clipcraft::wav({.bits = 8}); }, "sample-width", "sample-width"},
    {"wav_24_bit_extensible", "wav", [] { return clipcraft::wav({.bits = 24, .fmtBytes = 40}); }, "fmt-not-16-bytes",
     "fmt-not-16-bytes"},
    {"wav_fmt_of_18_bytes", "wav", [] { return clipcraft::wav({.fmtBytes = 18}); }, "fmt-not-16-bytes", "fmt-not-16-bytes"},
    {"wav_three_channels", "wav", [] { return clipcraft::wav({.channels = 3}); }, "channels", "channels"},
    {"wav_rate_37800", "wav", [] { return clipcraft::wav({.rate = 37800}); }, "sample-rate", "sample-rate"},
    {"wav_rate_0", "wav", [] { return clipcraft::wav({.rate = 0}); }, "sample-rate", "sample-rate"},
    {"wav_under_2048_bytes", "wav", [] { return clipcraft::wav({.frames = 500}); }, "too-short", ""},
    {"wav_cut_in_its_header", "wav", [] { return clipcraft::wav({}).substr(0, 40); }, "too-short", "header-cut"},
    {"wav_chunk_after_the_samples", "wav", [] { return clipcraft::wav({.after = clipcraft::listChunk("editor")}); }, "", ""},
    {"wav_data_size_0_samples_behind", "wav", [] { return clipcraft::wav({.declaredData = 0}); }, "no-samples", "no-samples"},
    {"ogg_plain", "ogg", [] { return clipcraft::oggFixture("mono_22050"); }, "", ""},
    {"ogg_chained", "ogg", clipcraft::chainedOgg, "chained", "chained"},
    {"ogg_junk_past_the_scan", "ogg", [] { return clipcraft::oggFixture("mono_22050") + std::string(200000, 'x'); },
     "last-page", "last-page"},
    {"ogg_three_channels", "ogg", [] { return clipcraft::oggFixture("three_channels"); }, "channels", "channels"},
    {"ogg_huge_codebook", "ogg", clipcraft::oggWithHugeCodebook, "codebook-too-large", "codebook-too-large"},
    {"ogg_codebook_of_no_whole_code", "ogg", clipcraft::oggWithUnbuildableCodebook, "codewords", "codewords"},
    {"ogg_heavy_headers", "ogg", clipcraft::oggWithHeavyHeaders, "header-heap", "header-heap"},
    {"ogg_not_vorbis", "ogg", [] { return clipcraft::oggFixture("not_vorbis"); }, "not-vorbis", "not-vorbis"},
    {"at3_plain", "at3", [] { return clipcraft::at3Fixture("at3p_mono_speech"); }, "", ""},
    {"at3_pcm_format_tag", "at3", [] { return clipcraft::at3WithFormatTag(1); }, "not-atrac", "not-atrac"},
    {"at3_under_2048_bytes", "at3", [] { return clipcraft::at3Fixture("at3p_mono_speech").substr(0, 1500); },
     "too-short", "too-short"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it, failures would show the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// For an input that holds exactly one clip. A set with no clips fails the count and gives a
// default ClipResult, so clips[0] is not read from an empty list.
clipcheck::ClipResult judged(const fs::path& input) {
    std::string error;
    const std::optional<clipcheck::ClipSet> set = clipcheck::checkClipSet(input, [](size_t, size_t) {}, error);
    EXPECT_TRUE(set) << error;
    EXPECT_EQ(set->clips.size(), 1u);
    return set->clips.empty() ? clipcheck::ClipResult{} : set->clips[0];
}

class ClipVerdict : public testing::TestWithParam<Case> {};

// The same bytes are written twice, and the layout decides how they are judged: "clips/v1.wav"
// lies directly in its folder and is taken as cliphoard would pack it, while "game/wav/v1.wav"
// lies in a format folder and is taken as a loose clip.
TEST_P(ClipVerdict, ReasonAsPackClipAndAsLooseClip) {
    const Case& c = GetParam();
    const testing_media::TempFolder folder;
    const std::string name = std::string("v1.") + c.format;
    const std::string bytes = c.bytes();
    testing_media::writeFile(folder.path() / "clips" / name, bytes);
    testing_media::writeFile(folder.path() / "game" / c.format / name, bytes);
    // Each pair joins an input folder with the reason expected for it, so a failure prints the
    // path that shows which of the two went wrong.
    for (const auto& [input, reason] : {std::pair{folder.path() / "clips", c.packReason},
                                        std::pair{folder.path() / "game", c.looseReason}}) {
        const clipcheck::ClipResult clip = judged(input);
        EXPECT_EQ(clip.verdict.reason, reason) << input << ": " << clip.verdict.message;
        // An empty reason is the sign for a clip that plays. Reason, playable and message must
        // agree: a playable clip has no message, and a refused one has some text.
        EXPECT_EQ(clip.verdict.playable, *reason == 0);
        EXPECT_EQ(clip.verdict.message.empty(), *reason == 0) << clip.verdict.message;
        // Every refusal of a clip the tools can rewrite names the command that does it.
        if (std::string(c.format) != "at3" && *reason != 0 && clip.verdict.reason != "header-cut") {
            // The suggested output keeps the clip's own name, so a refused v1.wav must mention
            // "fixed/v1.wav". ATRAC clips and files cut inside their header are left out of this
            // demand.
            EXPECT_NE(clip.verdict.message.find(std::string("fixed/") + name), std::string::npos) << clip.verdict.message;
        }
    }
}

// The case's name becomes the end of the test's name, so it must be unique in the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Clips, ClipVerdict, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipVerdict, MessageNamesTheChunkAndThePlayingTimeIsTheDataChunks) {
    const testing_media::TempFolder folder;
    testing_media::writeFile(folder.path() / "v1.wav", clipcraft::wav({.between = clipcraft::listChunk("Lavf59.27.100")}));
    // The 400 bytes behind the samples would count as 200 more frames if the playing time were
    // worked out from the file's size.
    testing_media::writeFile(folder.path() / "v2.wav", clipcraft::wav({.frames = 22050, .after = std::string(400, 'L')}));
    std::string error;
    const std::optional<clipcheck::ClipSet> set = clipcheck::checkClipSet(folder.path(), [](size_t, size_t) {}, error);
    ASSERT_TRUE(set) << error;
    ASSERT_EQ(set->clips.size(), 2u);
    // The whole text is compared, both commands included, so any change to the wording or the
    // options has to be made here too.
    EXPECT_EQ(set->clips[0].verdict.message,
              "refused on the handheld: a \"LIST\" chunk between \"fmt \" and \"data\"; rewrite it with: sox v1.wav -b "
              "16 -e signed-integer fixed/v1.wav (or: ffmpeg -i v1.wav -map_metadata -1 -fflags +bitexact -c:a "
              "pcm_s16le fixed/v1.wav)");
    // 22050 frames at the default rate of 44100 last half a second.
    EXPECT_EQ(set->clips[1].verdict.totalFrames, 22050);
    EXPECT_DOUBLE_EQ(set->clips[1].verdict.seconds(), 0.5);
}

}  // namespace
