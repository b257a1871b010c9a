// parlando-host runs where the engine's outcome and the automatic press used to go wrong: the
// plug-in stopped while a clip plays, a request that interrupts a playing clip, a rate the
// channel refuses, and an empty page right after an automatically advanced one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_run.h"
#include "test_media.h"

using gametest::eventsNamed;
using gametest::HostMedia;
using gametest::HostRun;
using testing_media::rampSamples;
using testing_media::wavClip;

namespace {

constexpr const char* ZeroDisc = "NPJH-50311";
constexpr const char* LooseClip = "PSP/parlando/zero/wav/v1.wav";

// Where the mono clip starts whole in the heard stereo audio, or -1.
long heardWholeAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& clip) {
    for (size_t start = 0; start + 2 * clip.size() <= heard.size(); start += 2) {
        size_t i = 0;
        while (i < clip.size() && heard[start + 2 * i] == clip[i] && heard[start + 2 * i + 1] == clip[i]) ++i;
        if (i == clip.size()) return long(start / 2);
    }
    return -1;
}

TEST(EngineOutcome, StoppingThePlugInWhileAClipPlaysEndsTheRunWithItsOutput) {
    HostMedia media(ZeroDisc);
    const std::vector<int16_t> clip = rampSamples(22050, 3, 5);
    media.writeClip(LooseClip, wavClip(1, 22050, clip));
    const HostRun run = media.run("ticks 15\nmessage 0x55 \"#1vGo.\\p\"\nwait close\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(eventsNamed(run.trace, "clip opened").size(), 1u);
    EXPECT_GT(run.heard.samples.size(), 0u) << "the audio heard until the stop is written";
}

// The second page's clip opens only once the first one's last block has played out, after the
// frame of its request; it is traced when it opens, and heard whole.
TEST(EngineOutcome, ARequestThatInterruptsAPlayingClipIsTracedWhenItOpens) {
    HostMedia media(ZeroDisc);
    const std::vector<int16_t> first = rampSamples(22050 * 3, 100, 7);
    const std::vector<int16_t> second = rampSamples(22050, -20000, 3);
    media.writeClip("PSP/parlando/zero/voice.pak",
                    testing_media::packBytes("wav", {{1, wavClip(1, 22050, first)}, {2, wavClip(1, 22050, second)}}));
    media.writeSettings("AutoPlay = 0\nSkipVoice = 0\n");
    const HostRun run = media.run(
        "message 0x55 \"#1vOne.\\p#2vTwo.\\p\"\nwait text\nticks 5\npress circle\nwait text\nticks 60\npress circle\n"
        "wait close 5\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto requests = eventsNamed(run.trace, "voice request");
    const auto opened = eventsNamed(run.trace, "clip opened");
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_GT(opened[1].tick(), requests[1].tick());
    EXPECT_GT(opened[1]["voiceStartTick"], requests[1].tick());
    EXPECT_LE(opened[1]["voiceStartTick"], opened[1].tick());
    EXPECT_TRUE(eventsNamed(run.trace, "clip failed").empty());
    EXPECT_GE(heardWholeAt(run.heard.samples, second), 0);
}

// Nothing is heard, so the page waits for the player as one whose clip has not opened yet.
TEST(EngineOutcome, ARateTheChannelRefusesIsTracedAfterTheOpenAndHoldsThePage) {
    HostMedia media(ZeroDisc);
    media.writeClip(LooseClip, wavClip(1, 7000, rampSamples(7000, 1, 1)));
    media.writeSettings("AutoPlay = 2\n");
    const HostRun run = media.run("message 0x55 \"#1vToo slow.\\p\"\nwait text\nticks 200\npress circle\nwait close 5\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(eventsNamed(run.trace, "clip opened").size(), 1u);
    const auto refused = eventsNamed(run.trace, "clip rate refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["rate"], 7000);
    EXPECT_TRUE(run.heard.samples.empty());
    EXPECT_TRUE(eventsNamed(run.trace, "auto press").empty());
}

// The game takes Circle on two reads in a row as held: each page gets a read of its own.
TEST(AutoPress, AnEmptyPageRightAfterAnAdvancedOneIsPressedOneReadLater) {
    HostMedia media(ZeroDisc);
    media.writeClip(LooseClip, wavClip(1, 22050, rampSamples(100, 1, 1)));
    media.writeSettings("AutoPlay = 2\n");
    const HostRun run = media.run("message 0x55 \"AB\\p\\pCD\\p\"\nwait close 300\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto presses = eventsNamed(run.trace, "auto press");
    ASSERT_EQ(presses.size(), 3u);
    for (size_t i = 1; i < presses.size(); ++i) EXPECT_GT(presses[i].tick(), presses[i - 1].tick() + 1);
    EXPECT_EQ(eventsNamed(run.trace, "page switch").size(), 3u);
    EXPECT_EQ(eventsNamed(run.trace, "message close").size(), 1u);
}

}  // namespace
