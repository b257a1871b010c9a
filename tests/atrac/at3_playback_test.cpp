// ATRAC clips played by the engine: a pack of the fixtures one after another, and a loose
// clip, heard through the stand-in's channel as FFmpeg's decode after the firmware's delay.
#include <gtest/gtest.h>

#include <algorithm>

#include "at3_clips.h"
#include "engine_rig.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"

using namespace at3_clips;

namespace {

// Queues ATRAC clips as voice requests, runs the engine for the clip's length plus some spare
// ticks, and compares what the channel took with the expected decode. Both tests write their clips
// to the memory stick first and start playback before making a request. At the end they count
// ATRAC ids and open files, so a clip that leaves either behind fails.
constexpr const char* PackPath = "PSP/parlando/zero/voice.pak";

class At3Playback : public engine_rig::EngineRig {
protected:
    // Plays one request to its end; what the channel took for it.
    std::vector<int16_t> play(const parlando::VoiceRequest& request, const Fixture& clip) {
        // heard() keeps growing over the whole test, so its length before the request marks where
        // this clip's samples start.
        const size_t before = heard().size();
        EXPECT_TRUE(parlando::requestVoice(request));
        // Thirty ticks make a second: a clip of 88200 frames gets 60 ticks plus 40 spare.
        runTicks(clip.totalFrames * 30 / 44100 + 40);
        const std::vector<int16_t> all = heard();
        return {all.begin() + std::ptrdiff_t(before), all.end()};
    }
};

void expectClipThenSilence(const std::vector<int16_t>& heard, const Fixture& clip) {
    const std::vector<int16_t> expected = expectedFrames(clip);
    ASSERT_GE(heard.size(), expected.size()) << clip.name;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin())) << clip.name;
    EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(expected.size()), heard.end(), [](int16_t s) { return s == 0; }))
        << clip.name;
}

}  // namespace

TEST_F(At3Playback, APackOfClipsPlaysEachWhole) {
    std::vector<std::pair<uint32_t, std::string>> clips;
    uint32_t id = 10;
    for (const Fixture& clip : fixtures()) clips.emplace_back(++id, clipBytes(clip));
    writeStickFile(PackPath, engine_rig::packBytes("at3", clips));
    ASSERT_TRUE(parlando::openVoicePack(&parlando::voicePack, (std::string("ms0:/") + PackPath).c_str()));
    ASSERT_TRUE(parlando::startPlayback());
    runTicks(3);
    // The count starts over so that each request names the id its clip was packed under: 11 for
    // the first, 12 for the second.
    id = 10;
    for (const Fixture& clip : fixtures())
        expectClipThenSilence(play({nullptr, ++id, 100, parlando::initAt3Decoder}, clip), clip);
    EXPECT_EQ(standin::atracIdsInUse(), 0);
    EXPECT_EQ(standin::openFileCount(), 1);  // the pack
}

TEST_F(At3Playback, ALooseClipPlaysWhole) {
    const Fixture& clip = fixture("at3p_mono_speech");
    writeStickFile("PSP/parlando/zero/at3/v7.at3", clipBytes(clip));
    ASSERT_TRUE(parlando::startPlayback());
    runTicks(3);
    expectClipThenSilence(play({"ms0:/PSP/parlando/zero/at3/v7.at3", 0, 100, parlando::initAt3Decoder}, clip), clip);
    EXPECT_EQ(standin::atracIdsInUse(), 0);
    EXPECT_EQ(standin::openFileCount(), 0);
}
