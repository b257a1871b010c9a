// parlando-host --video: the file read back with libavformat, against what the run played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <png.h>

#include "host_run.h"
#include "test_media.h"
#include "video_reader.h"

using gametest::eventsNamed;
using gametest::HostMedia;
using gametest::HostRun;

namespace {

// The same rate as the track's, so the clip and the decoded sound can be compared sample by
// sample.
constexpr uint32_t ClipRate = 48000;
constexpr uint32_t TrackRate = 48000;
constexpr uint32_t FramesPerSecond = 30;
// 48000 / 30 = 1600 audio frames go with each tick.
constexpr uint32_t TrackFramesPerTick = TrackRate / FramesPerSecond;

// A rising tone: it matches itself at one offset only, so a misplaced clip shows.
std::vector<int16_t> chirp(uint32_t frames) {
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / ClipRate;
        // The pitch is the phase's slope, 200 + 3000 * t Hz: it climbs from 200 Hz to 2600 Hz at
        // the end of the 0.8 s clip.
        samples[i] = int16_t(12000 * std::sin(2 * M_PI * (200 * t + 1500 * t * t)));
    }
    return samples;
}

const std::vector<int16_t> clip = chirp(ClipRate * 4 / 5);

// The message asks for voice 1001, the id the test puts into its pack. The ticks before it give a
// stretch that must be silent.
constexpr const char* Scenario =
    "ticks 15\n"
    "message 0x55 \"#1001vGood morning.\\p\"\n"
    "wait close\n"
    "ticks 20\n";

// Reads the count from the program's printed summary. If the wording is not found the result is 0,
// which fails the test's check for more than 30 frames.
uint32_t framesPlayed(const HostRun& run) {
    std::smatch match;
    if (!std::regex_search(run.out, match, std::regex(" in (\\d+) frames;"))) return 0;
    return uint32_t(std::stoul(match[1]));
}

// The normalised correlation of the clip with the heard audio from `at` on.
double correlation(const std::vector<float>& heard, size_t at, const std::vector<int16_t>& clip) {
    double both = 0, heardPower = 0, clipPower = 0;
    // Stops at the end of the heard audio, so an offset near the end compares only the part that
    // overlaps.
    for (size_t i = 0; i < clip.size() && at + i < heard.size(); ++i) {
        both += heard[at + i] * double(clip[i]);
        heardPower += double(heard[at + i]) * heard[at + i];
        clipPower += double(clip[i]) * clip[i];
    }
    // Dividing by the root of both powers removes the scale: the heard floats lie around -1 to 1
    // and the clip's samples reach 12000, yet a perfect match gives 1. Silence would divide by
    // zero and counts as no match.
    return heardPower == 0 ? 0 : both / std::sqrt(heardPower * clipPower);
}

// The luma of a saved screen, as the encoder's conversion makes it (limited range, BT.601).
std::vector<uint8_t> pngLuma(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A picture that cannot be read gives an empty result, which the caller's size check catches.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint8_t> luma(rgb.size() / 3);
    // The weights add up to 219, so black becomes 16 and white 16 + 219 = 235.
    for (size_t i = 0; i < luma.size(); ++i)
        luma[i] = uint8_t(std::lround(16 + (65.481 * rgb[3 * i] + 128.553 * rgb[3 * i + 1] + 24.966 * rgb[3 * i + 2]) / 255));
    return luma;
}

// Both planes must have the same size, since only the length of `a` is looked at. Empty input
// gives a huge value, so that having nothing to compare never passes for a match.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 1e9 : sum / double(a.size());
}

// The clip is heard from `expected` on, within a tick.
void expectClipAt(const std::vector<float>& heard, size_t expected) {
    size_t best = 0;
    double bestCorrelation = -1;
    for (size_t at = expected - TrackFramesPerTick; at < expected + 3 * TrackFramesPerTick; ++at) {
        const double c = correlation(heard, at, clip);
        if (c > bestCorrelation) bestCorrelation = c, best = at;
    }
    EXPECT_GT(bestCorrelation, 0.95) << "at " << expected;
    EXPECT_GE(best, expected);
    EXPECT_LE(best, expected + TrackFramesPerTick);
}

// One case of the parameterised test: the file's ending, which selects the container, the streams
// expected in the file in order, and whether --wall-clock is passed.
struct Container {
    const char* extension;
    std::vector<std::string> streams;
    bool wallClock;
};

class VideoFile : public testing::TestWithParam<Container> {};

TEST_P(VideoFile, HoldsEveryFrameAndTheAudioInStep) {
    HostMedia media("NPJH-50311");
    media.writeClip("PSP/parlando/zero/voice.pak", testing_media::packBytes("wav", {{1001, testing_media::wavClip(1, ClipRate, clip)}}));
    const auto path = media.folder() / (std::string("run") + GetParam().extension);
    std::vector<std::string> arguments = {"--video", path.string()};
    if (GetParam().wallClock) arguments.push_back("--wall-clock");
    const HostRun run = media.run(Scenario, arguments);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("\x1b[K"), std::string::npos) << "no progress line when the output is no terminal";
    const uint32_t frames = framesPlayed(run);
    ASSERT_GT(frames, 30u) << run.out;

    const videotest::VideoContents video = videotest::readVideo(path);
    EXPECT_EQ(video.streams, GetParam().streams);
    EXPECT_EQ(video.videoPackets, frames);
    EXPECT_EQ(video.width, 480u);
    EXPECT_EQ(video.height, 272u);
    ASSERT_EQ(video.audioRate, TrackRate);
    const double audioSeconds = double(video.left.size()) / video.audioRate;
    EXPECT_NEAR(audioSeconds, double(frames) / FramesPerSecond, 1.0 / FramesPerSecond);

    // The clip is heard from the tick of its request on, within that tick (the engine opens it
    // and hands over its first block); the video's first frame is the game's tick 1.
    const std::vector<gametest::TraceEvent> requested = eventsNamed(run.trace, "voice request");
    ASSERT_EQ(requested.size(), 1u);
    const size_t expected = size_t(requested[0].tick() - 1) * TrackFramesPerTick;
    expectClipAt(video.left, expected);
    double before = 0;
    for (size_t i = 0; i < expected; ++i) before = std::max(before, std::abs(double(video.left[i])));
    EXPECT_LT(before, 0.01) << "silence before the clip";
}

// A dialog long enough for the AAC sound to be encoded in pieces, cut in the silences between
// the voices: each voice is heard whole at its time and the silences stay exact zeros, so no
// piece's start or end can be heard.
TEST(VideoSound, PiecesJoinUnheardInTheSilences) {
    HostMedia media("NPJH-50311");
    const std::string voice = testing_media::wavClip(1, ClipRate, clip);
    media.writeClip("PSP/parlando/zero/voice.pak", testing_media::packBytes("wav", {{1001, voice}, {1002, voice}, {1003, voice}}));
    const auto path = media.folder() / "run.mp4";
    std::string scenario = "ticks 15\n";
    for (const char* id : {"1001", "1002", "1003"})
        scenario += std::string("message 0x55 \"#") + id + "vGood morning.\\p\"\nwait close\nticks 90\n";
    const HostRun run = media.run(scenario, {"--video", path.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const videotest::VideoContents video = videotest::readVideo(path);
    const std::vector<gametest::TraceEvent> requested = eventsNamed(run.trace, "voice request");
    ASSERT_EQ(requested.size(), 3u);
    std::vector<size_t> starts;
    for (const gametest::TraceEvent& event : requested) starts.push_back(size_t(event.tick() - 1) * TrackFramesPerTick);
    ASSERT_GT(starts[2] - starts[0], 4u * TrackRate) << "long enough to be cut";
    for (size_t start : starts) expectClipAt(video.left, start);
    // Between the voices, well clear of each: nothing at all.
    const size_t margin = TrackRate / 10;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        float loudest = 0;
        for (size_t at = starts[i] + clip.size() + margin; at + margin < starts[i + 1]; ++at)
            loudest = std::max(loudest, std::abs(video.left[at]));
        EXPECT_EQ(loudest, 0.0f) << "after voice " << i + 1;
    }
}

// Over the pixels where two screens differ: how far the picture is from each of them.
std::pair<double, double> distances(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& own,
                                    const std::vector<uint8_t>& other) {
    double toOwn = 0, toOther = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        // Pixels alike on both screens cannot tell which one is shown; they would only add coding
        // noise that hides a change as small as one letter.
        if (own[i] == other[i]) continue;
        toOwn += std::abs(int(picture[i]) - int(own[i]));
        toOther += std::abs(int(picture[i]) - int(other[i]));
    }
    return {toOwn, toOther};
}

// Frame k of the video is the screen of the game's tick k + 1: the one before the message
// opened, the empty window, the window with the first letter.
TEST(VideoPicture, EachFrameIsTheScreenOfItsTick) {
    HostMedia media("NPJH-50311");
    const auto path = media.folder() / "run.mp4";
    const auto screens = media.folder() / "screens";
    const HostRun run = media.run("ticks 15\nmessage 0x55 \"#1001vGood morning.\\p\"\nticks 10\n",
                                  {"--video", path.string(), "--frames", screens.string(), "--frame-at", "15",
                                   "--frame-at", "16", "--frame-at", "17"});
    ASSERT_EQ(run.status, 0) << run.out;
    const videotest::VideoContents video = videotest::readVideo(path, {14, 15, 16});
    ASSERT_EQ(video.lumaAt.size(), 3u);
    std::vector<std::vector<uint8_t>> saved;
    for (const char* name : {"frame-000015.png", "frame-000016.png", "frame-000017.png"}) saved.push_back(pngLuma(screens / name));
    for (size_t i = 0; i < 3; ++i) {
        // The comparisons below index the saved screens by the video's pixel count, so the sizes
        // must agree first.
        ASSERT_EQ(saved[i].size(), video.lumaAt[i].size());
        // Lossy coding shifts the luma slightly; an average of 2.5 steps out of 255 is allowed for
        // it.
        EXPECT_LT(meanDifference(video.lumaAt[i], saved[i]), 2.5) << "frame " << 14 + i;
        for (size_t j = 0; j < 3; ++j) {
            if (j == i) continue;
            const auto [toOwn, toOther] = distances(video.lumaAt[i], saved[i], saved[j]);
            // A small average alone would not tell neighbouring screens apart, as they differ in
            // few pixels. Where they do differ, the picture must be over four times closer to its
            // own: at a distance of 100 from it, more than 400 from the other.
            EXPECT_LT(toOwn, toOther / 4) << "frame " << 14 + i << " against the screen of tick " << 15 + j;
        }
    }
}

// What a player's libraries make of each container: ffprobe counts every frame the run played,
// a decode of the whole file reports nothing wrong, and every decoded frame is the screen saved
// at its tick, the repeated ones as much as those that changed.
TEST(VideoPicture, PlayersDecodeEveryFrameAsItsScreen) {
    const uint32_t ticks = 40;
    for (const char* extension : {".mp4", ".mkv", ".webm"}) {
        HostMedia media("NPJH-50311");
        const auto path = media.folder() / (std::string("run") + extension);
        const auto screens = media.folder() / "screens";
        std::vector<std::string> arguments = {"--video", path.string(), "--frames", screens.string()};
        for (uint32_t tick = 1; tick <= ticks; ++tick) arguments.insert(arguments.end(), {"--frame-at", std::to_string(tick)});
        const HostRun run = media.run("ticks 12\nmessage 0x55 \"#1001vGood morning.\\p\"\nticks 28\n", arguments);
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(framesPlayed(run), ticks) << run.out;

        const std::string file = testing_media::shellQuoted(path.string());
        const auto probe = testing_media::runCommand("ffprobe -v error -select_streams v -count_frames -show_entries "
                                                     "stream=nb_read_frames -of csv=p=0 " + file + " 2>&1");
        EXPECT_EQ(probe.status, 0) << extension;
        EXPECT_EQ(probe.output, std::to_string(ticks) + "\n") << extension;
        const auto decode = testing_media::runCommand("ffmpeg -v error -i " + file + " -f null - 2>&1");
        EXPECT_EQ(decode.status, 0) << extension;
        EXPECT_EQ(decode.output, "") << extension;

        std::set<uint64_t> all;
        for (uint64_t frame = 0; frame < ticks; ++frame) all.insert(frame);
        const videotest::VideoContents video = videotest::readVideo(path, all);
        ASSERT_EQ(video.lumaAt.size(), size_t(ticks)) << extension;
        for (uint32_t frame = 0; frame < ticks; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06u.png", frame + 1);
            const std::vector<uint8_t> saved = pngLuma(screens / name);
            ASSERT_EQ(saved.size(), video.lumaAt[frame].size()) << extension << " " << name;
            EXPECT_LT(meanDifference(video.lumaAt[frame], saved), 2.5) << extension << " frame " << frame;
        }
    }
}

// A video that cannot be written, or a run that fails, leaves no file and no partial one.
TEST(VideoRefusal, OneLineAndNothingLeftBehind) {
    struct Case {
        const char* file;
        const char* scenario;
        const char* message;
    };
    // A file ending outside the tested containers, a folder that does not exist, and a scenario
    // that fails at its second line after the run was given a valid file name.
    const Case cases[] = {
        {"run.avi", Scenario, "parlando-host: cannot write the video"},
        {"missing/run.mp4", Scenario, "parlando-host: cannot write the video"},
        {"run.mp4", "message 0x55 \"A long line of text.\\p\"\nwait text 2\n", "parlando-host: test.scenario:2"},
    };
    for (const Case& c : cases) {
        // New media for each case, so nothing left by one can be mistaken for the output of the
        // next.
        HostMedia media("NPJH-50311");
        const auto path = media.folder() / c.file;
        const HostRun run = media.run(c.scenario, {"--video", path.string()});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".part")) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFile,
                         testing::Values(Container{".mp4", {"video h264", "audio aac"}, false},
                                         Container{".mkv", {"video h264", "audio opus"}, false},
                                         Container{".webm", {"video vp9", "audio opus"}, false},
                                         Container{".mp4", {"video h264", "audio aac"}, true}),
                         [](const testing::TestParamInfo<Container>& info) {
                             // Test names allow no dot, so the ending's first character is
                             // skipped. They must also be unique, so the suffix separates the two
                             // .mp4 cases: mp4 and mp4_wall_clock.
                             return std::string(info.param.extension + 1) + (info.param.wallClock ? "_wall_clock" : "");
                         });

}  // namespace
