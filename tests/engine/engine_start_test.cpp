// Starting and stopping the engine: its firmware objects and threads, and a start that fails
// at any step leaving nothing behind.
#include <gtest/gtest.h>

#include "engine_rig.h"
#include "game/dialog_state.h"

using namespace engine_rig;
using standin::FaultCall;

namespace {

// Names, priorities, stack sizes and wait bits are compared exactly, so changing one of them in
// the engine means changing it here too.
TEST_F(EngineRig, StartMakesTheFlagsTheMutexAndBothThreadsAndStopEndsThem) {
    ASSERT_TRUE(parlando::startPlayback());
    // Lets both new threads run as far as their first wait, which is the point the waitingFor
    // strings below describe.
    standin::settleThreads();
    const auto threads = standin::pluginThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].name, "soundThread");
    EXPECT_EQ(threads[0].priority, 16);
    EXPECT_EQ(threads[0].stackSize, 4096);
    EXPECT_EQ(threads[0].waitingFor, "event flag 0 bits 0x207");
    EXPECT_EQ(threads[1].name, "readThread");
    EXPECT_EQ(threads[1].priority, 16);
    EXPECT_EQ(threads[1].stackSize, 16384);
    EXPECT_EQ(threads[1].waitingFor, "event flag 1 bits 0x20f00000");
    const auto flags = standin::eventFlags();
    ASSERT_EQ(flags.size(), 2u);
    for (const auto& flag : flags) {
        EXPECT_EQ(flag.name, "Event");
        EXPECT_EQ(flag.attributes, 0);
        EXPECT_EQ(flag.pattern, 0u);
    }
    ASSERT_EQ(standin::mutexes().size(), 1u);
    EXPECT_EQ(standin::mutexes()[0].name, "Mutex");
    EXPECT_EQ(standin::mutexes()[0].attributes, 0u);
    EXPECT_FALSE(standin::audioChannel().reserved);

    EXPECT_TRUE(parlando::stopPlayback());
    EXPECT_TRUE(standin::pluginThreads().empty());
    EXPECT_TRUE(standin::eventFlags().empty());
    EXPECT_TRUE(standin::mutexes().empty());
    EXPECT_TRUE(parlando::stopPlayback()) << "a second stop finds nothing to do";
}

// One step of the start that is made to fail. `after` is how many calls of that kind succeed
// first: {CreateThread, 1} lets the first thread be made and fails the second.
struct StartFault {
    const char* name;
    FaultCall call;
    uint32_t after;
};

class StartFailure : public EngineRig, public testing::WithParamInterface<StartFault> {};

TEST_P(StartFailure, LeavesNoThreadFlagOrMutexAndRequestsPlayNothing) {
    // The pack holds a valid clip 3, so the silence checked at the end cannot come from a clip
    // that is missing.
    usePack({{3, wavClip(2, 44100, stereoFrames(5000))}});
    standin::failCall(GetParam().call, GetParam().after);
    EXPECT_FALSE(parlando::startPlayback());
    EXPECT_TRUE(standin::pluginThreads().empty());
    EXPECT_TRUE(standin::eventFlags().empty());
    EXPECT_TRUE(standin::mutexes().empty());
    requestPacked(3);
    // The request still sets voiceActive to 1, although no engine thread exists to play it.
    EXPECT_EQ(parlando::dialogState.voiceActive.get(), 1u);
    runTicks(20);
    EXPECT_TRUE(standin::capturedBlocks().empty());
}

// In the StartReadThread case the first thread start has already succeeded, so cleaning up has to
// end a started thread as well as delete the objects. The lambda turns the name into the test's
// suffix, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Steps, StartFailure,
                         testing::Values(StartFault{"SoundFlag", FaultCall::CreateEventFlag, 0},
                                         StartFault{"ReadFlag", FaultCall::CreateEventFlag, 1},
                                         StartFault{"Mutex", FaultCall::CreateMutex, 0},
                                         StartFault{"SoundThread", FaultCall::CreateThread, 0},
                                         StartFault{"ReadThread", FaultCall::CreateThread, 1},
                                         StartFault{"StartSoundThread", FaultCall::StartThread, 0},
                                         StartFault{"StartReadThread", FaultCall::StartThread, 1}),
                         [](const testing::TestParamInfo<StartFault>& info) { return info.param.name; });

}  // namespace
