// Game threads throw requestVoice, stopVoice and setVoiceVolume at the engine, for clips that play
// long, end at once, fail to open, need another sample rate, are refused by the audio channel or
// declare no rate at all. Some are host threads outside the plug-in's scheduler, truly concurrent
// with readThread and soundThread, that act every game tick; the others are threads of the
// stand-in's scheduler, one above and one below the engine's priority, that wake after delays of
// their own and so reach the engine at every point where its threads wait. The virtual clock
// moves on between the ticks. It runs in the stand-in's fixed order of threads and in orders
// varied by seed.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_rig.h"
#include "game/dialog_state.h"
#include "playback/decoder_table.h"
#include "plugin_task.h"
#include "probe_decoder.h"

using namespace engine_rig;

namespace {

constexpr int GameThreads = 4;
constexpr uint32_t StormTicks = 300;
constexpr int MaxOperationsPerTick = 3;
constexpr int ScheduledPriorities[] = {15, 17};
constexpr int ScheduledOperations = 300;
constexpr uint32_t FixedOrder = 0;
constexpr uint32_t MaxDelayMicroseconds = 50000;
constexpr int32_t FinalClipFrames = 60000;

// Probe clips by number, and names that no decoder opens.
const std::vector<ProbeClip> probeClips = {
    {FinalClipFrames}, {3000}, {0}, {24000}, {100000, 22050}, {5000, 7}, {2000, 0}, {48001, 48000},
};
const std::vector<std::string> failingNames = {"probe:99", "ms0:/PSP/parlando/zero/wav/v404.wav"};

struct Tally {
    std::atomic<int> requests{0};
    std::atomic<int> stops{0};
    std::atomic<int> volumes{0};
    std::atomic<int> refusedRequests{0};
    int total() const { return requests + stops + volumes; }
};

class RequestStorm : public EngineRig, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        EngineRig::SetUp();
        if (GetParam() != FixedOrder) standin::varyThreadOrder(GetParam());
        setProbeClips(probeClips);
        usePack({{1, wavClip(2, 44100, stereoFrames(3000, 5))}, {2, wavClip(1, 22050, std::vector<int16_t>(40000, 9))}});
        parlando::dialogState.dialogKind.set(1);
        ASSERT_TRUE(parlando::startPlayback());
    }

    // One game thread's operations for one tick, drawn from its own generator.
    void operate(std::mt19937& random, Tally& tally) {
        const int operations = int(random() % (MaxOperationsPerTick + 1));
        for (int i = 0; i < operations; ++i) operateOnce(random, tally);
    }

    void operateOnce(std::mt19937& random, Tally& tally) {
        const uint32_t pick = random() % 10;
        if (pick < 5) {
            if (!parlando::requestVoice(randomRequest(random))) ++tally.refusedRequests;
            ++tally.requests;
        } else if (pick < 8) {
            parlando::stopVoice();
            ++tally.stops;
        } else {
            parlando::setVoiceVolume(int32_t(random() % 101));
            ++tally.volumes;
        }
    }

    parlando::VoiceRequest randomRequest(std::mt19937& random) {
        const int32_t volume = int32_t(random() % 101);
        const uint32_t kind = random() % 10;
        if (kind < 6) {
            const std::string& name = probeNames_[random() % probeNames_.size()];
            return {name.c_str(), 0, volume, initProbeDecoder};
        }
        if (kind < 8) return {nullptr, uint32_t(1 + random() % 3), volume, parlando::initWavDecoder};  // id 3 is not in the pack
        return {failingNames[random() % failingNames.size()].c_str(), 0, volume,
                kind == 8 ? initProbeDecoder : parlando::initWavDecoder};
    }

    const std::vector<std::string> probeNames_ = [] {
        std::vector<std::string> names;
        for (size_t i = 0; i < probeClips.size(); ++i) names.push_back("probe:" + std::to_string(i));
        return names;
    }();
};

// Every probe clip that opened was closed before the next one opened, and nothing decoded a
// closed clip.
void expectOneClipAtATime(const ProbeLog& log) {
    EXPECT_EQ(log.decodesWhileClosed, 0);
    int open = -1;
    for (const std::string& event : log.events) {
        if (event.rfind("open ", 0) == 0) {
            const int clip = std::stoi(event.substr(5));
            if (clip < 0 || clip >= int(probeClips.size())) continue;
            EXPECT_EQ(open, -1) << "clip " << clip << " opened while clip " << open << " was open";
            open = clip;
        } else if (event.rfind("close ", 0) == 0) {
            open = -1;
        }
    }
}

// Both threads are back in their main waits: no handshake was left waiting for its answer.
void expectEngineIdle() {
    std::vector<standin::ThreadInfo> threads = standin::pluginThreads();
    std::erase_if(threads, [](const standin::ThreadInfo& thread) { return thread.name == "game"; });
    ASSERT_EQ(threads.size(), 2u);
    for (const standin::ThreadInfo& thread : threads) {
        EXPECT_EQ(thread.state, standin::ThreadState::Waiting) << thread.name;
        const std::string mainWait = thread.name == "readThread" ? "bits 0x20f00000" : "bits 0x207";
        EXPECT_TRUE(thread.waitingFor.ends_with(mainWait)) << thread.name << " waits on " << thread.waitingFor;
    }
}

TEST_P(RequestStorm, EveryHandshakeCompletesAndTheEngineStillPlaysAClipWhole) {
    Tally tally;
    std::vector<engine_rig::Task> scheduled;
    for (const int priority : ScheduledPriorities) {
        scheduled.push_back([this, priority, &tally] {
            std::mt19937 random(2000 + unsigned(priority));
            for (int i = 0; i < ScheduledOperations; ++i) {
                sceKernelDelayThread(random() % MaxDelayMicroseconds);
                operateOnce(random, tally);
            }
            return 0;
        });
    }
    std::vector<SceUID> tasks;
    for (size_t i = 0; i < scheduled.size(); ++i) {
        tasks.push_back(engine_rig::startTask("game", scheduled[i], ScheduledPriorities[i]));
        ASSERT_GE(tasks.back(), 0);
    }
    std::barrier tick(GameThreads + 1);
    std::vector<std::thread> game;
    for (int t = 0; t < GameThreads; ++t) {
        game.emplace_back([&, t] {
            std::mt19937 random(1000 + unsigned(t));
            for (uint32_t i = 0; i < StormTicks; ++i) {
                tick.arrive_and_wait();
                operate(random, tally);
                tick.arrive_and_wait();
            }
        });
    }
    for (uint32_t i = 0; i < StormTicks; ++i) {
        runTicks(1);
        tick.arrive_and_wait();  // the game threads operate while the plug-in's threads answer
        tick.arrive_and_wait();
    }
    for (std::thread& thread : game) thread.join();
    for (const SceUID task : tasks) EXPECT_EQ(sceKernelWaitThreadEnd(task, nullptr), 0);
    parlando::stopVoice();
    runTicks(30);

    expectEngineIdle();
    expectOneClipAtATime(probeLog());
    EXPECT_EQ(tally.refusedRequests, 0);
    std::cout << "storm: " << tally.total() << " operations (" << tally.requests << " requests, " << tally.stops
              << " stops, " << tally.volumes << " volume changes) from " << GameThreads << " host threads over "
              << StormTicks << " ticks and " << std::size(ScheduledPriorities) << " scheduled threads\n";
    RecordProperty("operations", tally.total());

    const size_t blocksBefore = standin::capturedBlocks().size();
    requestLoose("probe:0", 100, initProbeDecoder);
    runTicks(90);
    const std::vector<standin::CapturedBlock> blocks = standin::capturedBlocks();
    const std::vector<int16_t> last = joinedSamples({blocks.begin() + std::ptrdiff_t(blocksBefore), blocks.end()});
    const std::vector<int16_t> clip = probeFrames(0, 0, FinalClipFrames);
    ASSERT_GE(last.size(), clip.size());
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), last.begin())) << "the clip after the storm starts at its first frame";
    EXPECT_TRUE(std::all_of(last.begin() + std::ptrdiff_t(clip.size()), last.end(), [](int16_t s) { return s == 0; }));
    expectEngineIdle();
}

INSTANTIATE_TEST_SUITE_P(Orders, RequestStorm, testing::Values(FixedOrder, 1u, 2u, 3u));

}  // namespace
