// Requests that meet a clip in play, and the orders that cross readThread's work.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "engine_rig.h"
#include "game/dialog_state.h"
#include "probe_decoder.h"

using namespace engine_rig;
using parlando::dialogState;

namespace {

// The observer compares these with the whole bit pattern of one set call, so a call that sets two
// of them at once would match neither.
constexpr uint32_t ReadFillFirst = 0x400000;
constexpr uint32_t ReadStopped = 0x800;
constexpr uint32_t SoundStart = 0x1;
constexpr uint32_t SoundStop = 0x2;

// Bits without a name leave no line in the log, a refill request among them, so the tests can rely
// on exact distances between the lines that are named.
const char* flagName(uint32_t bits) {
    switch (bits) {
        case SoundStart: return "set SOUND_START";
        case SoundStop: return "set SOUND_STOP";
        case ReadStopped: return "set READ_STOPPED";
        default: return nullptr;
    }
}

class Requests : public EngineRig {
protected:
    void SetUp() override {
        EngineRig::SetUp();
        // With halves of 24000 frames, clip 1 spans one half and 6000 frames more, clips 0 and 2
        // two halves and 12000 more, so each needs refills after its first half.
        setProbeClips({{60000}, {30000}, {60000}});
    }

    // Volume 100 plays samples unchanged, so what is heard can be compared with probeFrames
    // directly.
    void request(int clip) { requestLoose("probe:" + std::to_string(clip), 100, initProbeDecoder); }

    // Runs `action` once, in the thread that sets `bits`, just before they are set; also logs
    // the handshake bits into the probe's log.
    void atFirstSetOf(uint32_t bits, std::function<void()> action) {
        // The observer may be copied and outlives this call, so the once-only flag is shared
        // between copies. It is raised before the action runs, so a set made by the action itself
        // doesn't start it again.
        auto done = std::make_shared<std::atomic<bool>>(false);
        standin::observeEventFlagSets([bits, action, done](SceUID, uint32_t set) {
            if (const char* name = flagName(set)) noteProbeEvent(name);
            if (set == bits && !done->exchange(true)) action();
        });
    }

    // What was heard is whole blocks of clip `first` from its start, then clip `second` whole
    // from its first frame, then silence. Returns the number of blocks of `first`.
    size_t expectCutOver(int first, int second, int32_t secondFrames) {
        const std::vector<int16_t> all = heard();
        const std::vector<int16_t> next = probeFrames(second, 0, secondFrames);
        // Searching for one block of the next clip, not the whole, finds its start even where it
        // was cut short; the length is checked on its own below.
        auto at = std::search(all.begin(), all.end(), next.begin(), next.begin() + 2 * BlockFrames);
        EXPECT_NE(at, all.end()) << "clip " << second << " starts at its first frame";
        const auto before = size_t(at - all.begin());
        // Two samples a frame make a block 3200 samples, so a remainder would mean the old clip
        // was cut inside a block.
        EXPECT_EQ(before % (2 * BlockFrames), 0u);
        const std::vector<int16_t> old = probeFrames(first, 0, int32_t(before / 2));
        EXPECT_TRUE(std::equal(old.begin(), old.end(), all.begin())) << "whole blocks of clip " << first;
        EXPECT_GE(size_t(all.end() - at), next.size());
        EXPECT_TRUE(std::equal(next.begin(), next.end(), at)) << "clip " << second << " heard whole";
        // A clip of 30000 frames ends 1200 frames into its nineteenth block, so the 400 frames
        // left there must be zeros too.
        EXPECT_TRUE(std::all_of(at + std::ptrdiff_t(std::min(next.size(), size_t(all.end() - at))), all.end(),
                                [](int16_t s) { return s == 0; }));
        return before / 2 / BlockFrames;
    }

    // The result begins with the named line itself, at index 0, and is empty when the line was
    // never logged.
    static std::vector<std::string> eventsFrom(const ProbeLog& log, const std::string& first) {
        auto at = std::find(log.events.begin(), log.events.end(), first);
        return {at, log.events.end()};
    }
};

TEST_F(Requests, ANewRequestStopsTheClipBeforeOpeningTheNextAtRingFrameZero) {
    ASSERT_TRUE(parlando::startPlayback());
    atFirstSetOf(0, [] {});
    request(0);
    runTicks(10);
    request(1);
    runTicks(60);
    EXPECT_GT(expectCutOver(0, 1, 30000), 5u);
    const ProbeLog log = probeLog();
    const auto events = eventsFrom(log, "open 1");
    const std::vector<std::string> before(log.events.begin(), log.events.end() - std::ptrdiff_t(events.size()));
    const std::vector<std::string> handshake(before.end() - 3, before.end());
    EXPECT_EQ(handshake, (std::vector<std::string>{"set SOUND_STOP", "close 0", "set READ_STOPPED"}));
    // The first half, one block at a time, then the order to start.
    constexpr size_t Slices = HalfFrames / BlockFrames;
    ASSERT_GE(events.size(), Slices + 2);
    // Slices is 24000 / 1600 = 15, so the decodes stand at 1 to 15 behind the open at 0, and the
    // start order at 16.
    for (size_t slice = 1; slice <= Slices; ++slice) EXPECT_EQ(events[slice], "decode 1 1600") << "slice " << slice;
    EXPECT_EQ(events[Slices + 1], "set SOUND_START");
    EXPECT_EQ(log.decodesWhileClosed, 0);
}

TEST_F(Requests, StopThenPlayBeforeReadThreadWaitsAgainCancelsTheStop) {
    ASSERT_TRUE(parlando::startPlayback());
    // The orders arrive while the thread that filled the first half is still inside its set call,
    // before it can wait for the next order.
    atFirstSetOf(SoundStart, [this] {
        noteProbeEvent("game thread");
        parlando::stopVoice();
        request(1);
    });
    request(0);
    runTicks(60);
    expectCutOver(0, 1, 30000);
    const auto events = eventsFrom(probeLog(), "game thread");
    // A third SOUND_STOP would show that stopVoice was carried out on its own besides the stop
    // that comes with the new request.
    EXPECT_EQ(std::count(events.begin(), events.end(), "set SOUND_STOP"), 2) << "the play's stop and the clip's end only";
    // Index 4 leaves the marker and three lines before the open: SOUND_STOP, close 0 and
    // READ_STOPPED.
    EXPECT_EQ(std::find(events.begin(), events.end(), "open 1") - events.begin(), 4)
        << "the game thread's orders, then only the play's stop handshake before the open";
}

TEST_F(Requests, PlayThenStopBeforeReadThreadWaitsAgainDropsThePlay) {
    ASSERT_TRUE(parlando::startPlayback());
    atFirstSetOf(SoundStart, [this] {
        request(1);
        parlando::stopVoice();
    });
    request(0);
    runTicks(60);
    const ProbeLog log = probeLog();
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "open 1"), 0);
    const std::vector<int16_t> all = heard();
    // The expected start is made as long as what was heard, so any cut length passes the
    // comparison, and the size check after it sets the limit of two blocks.
    const std::vector<int16_t> start = probeFrames(0, 0, int32_t(all.size() / 2));
    EXPECT_EQ(all, start) << "only the start of clip 0";
    EXPECT_LE(all.size(), size_t(2 * 2 * BlockFrames));
    EXPECT_EQ(dialogState.voiceActive.get(), 1u);
}

// soundThread asks for a refill of the first half; before it sets the bit, a game thread posts
// a new request (or a stop), which readThread takes first.
TEST_F(Requests, ARefillAskedForJustBeforeAStopTakesNothingOfTheNextClip) {
    ASSERT_TRUE(parlando::startPlayback());
    atFirstSetOf(ReadFillFirst, [this] { request(2); });
    request(0);
    runTicks(90);
    expectCutOver(0, 2, 60000);
    const ProbeLog log = probeLog();
    EXPECT_EQ(log.decodesWhileClosed, 0);
    const auto events = eventsFrom(log, "open 2");
    // The last 12000 frames are 7.5 blocks, hence 8 slices. A stale refill served from clip 2
    // would add to the total of 40.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("decode", 0) == 0; }),
              15 + 15 + 8 + 1 + 1)
        << "60000 frames in slices of a block: two full halves and a half of 12000, then one empty slice of each half";
}

TEST_F(Requests, ARefillAskedForJustBeforeAStopNeverReachesTheClosedDecoder) {
    ASSERT_TRUE(parlando::startPlayback());
    atFirstSetOf(ReadFillFirst, [] { parlando::stopVoice(); });
    request(0);
    runTicks(60);
    const ProbeLog log = probeLog();
    EXPECT_EQ(log.decodesWhileClosed, 0);
    const auto afterClose = eventsFrom(log, "close 0");
    EXPECT_TRUE(std::none_of(afterClose.begin(), afterClose.end(), [](const std::string& e) { return e.rfind("decode", 0) == 0; }));
}

TEST_F(Requests, RequestsWithoutAClipOrDecoderAreRefused) {
    ASSERT_TRUE(parlando::startPlayback());
    EXPECT_FALSE(parlando::requestVoice({nullptr, 0, 100, initProbeDecoder}));
    EXPECT_FALSE(parlando::requestVoice({"probe:0", 0, 100, nullptr}));
    EXPECT_FALSE(parlando::requestVoice({nullptr, 12, 100, nullptr}));
    runTicks(10);
    EXPECT_EQ(dialogState.voiceActive.get(), 0u);
    EXPECT_TRUE(probeLog().events.empty());
    EXPECT_EQ(standin::eventFlags().at(1).pattern, 0u);
}

TEST_F(Requests, WithoutARunningEngineARequestIsTakenAndNothingPlays) {
    dialogState.dialogKind.set(0x5C);
    EXPECT_TRUE(parlando::requestVoice({"probe:0", 0, 100, initProbeDecoder}));
    EXPECT_EQ(dialogState.voiceActive.get(), 1u);
    // SetUp zeroed both fields, so the 0xFFFFFFFF comes from the request itself, with no engine
    // thread running.
    EXPECT_EQ(dialogState.voiceStartTick.get(), 0xFFFFFFFFu);
    EXPECT_EQ(dialogState.voiceDeadline.get(), 0xFFFFFFFFu);
    parlando::stopVoice();
    parlando::setVoiceVolume(20);
    runTicks(10);
    EXPECT_TRUE(standin::capturedBlocks().empty());
    EXPECT_TRUE(probeLog().events.empty());
}

}  // namespace
