// The stand-in's threads, event flags and mutexes: the behaviour the engine relies on.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "firmware/stand_in.h"
#include "plugin_task.h"

using engine_rig::startTask;
using engine_rig::Task;
using standin::Nanoseconds;

namespace {

// The codes have their top bit set, so the cast turns them into the negative ints that the calls
// return. Ids count from 0 up, so a result below 0 can only be an error.
constexpr int ErrorIllegalMode = int(0x80020195);
constexpr int ErrorNoBits = int(0x800201B1);
constexpr int ErrorMultipleWaiters = int(0x800201B0);
constexpr int ErrorUnknownThread = int(0x80020198);
constexpr int ErrorNotDormant = int(0x800201A4);
constexpr int ErrorDormant = int(0x800201A2);

class Kernel : public testing::Test {
protected:
    void SetUp() override { standin::resetFirmware(); }
    void TearDown() override { standin::resetFirmware(); }
};

TEST_F(Kernel, WaitGivesThePatternThatSatisfiedItAndClearsAsTheModeSays) {
    // All 32 bits start set, so the waits that follow are met at once and the test's own thread
    // does not have to sleep.
    const SceUID flag = sceKernelCreateEventFlag("Event", 0, int(0xFFFFFFFF), nullptr);
    EXPECT_EQ(flag, 0) << "ids count from 0, as the plug-in's complemented storage must allow";
    uint32_t pattern = 0;
    // Mode 0x21 joins 0x01, any of the bits will do, with 0x20, clear the bits asked for. The
    // pattern is reported as it was before the clearing: this wait sees 0xFFFFFFFF, and the
    // missing bit 0 shows only in the next one, as 0xFFFFFFFE.
    ASSERT_EQ(sceKernelWaitEventFlag(flag, 0x1, 0x21, &pattern, nullptr), 0);
    EXPECT_EQ(pattern, 0xFFFFFFFFu);
    ASSERT_EQ(sceKernelWaitEventFlag(flag, 0x6, 0x01, &pattern, nullptr), 0);
    EXPECT_EQ(pattern, 0xFFFFFFFEu) << "mode 0x01 clears nothing";
    ASSERT_EQ(sceKernelClearEventFlag(flag, 0x0F0), 0);
    EXPECT_EQ(standin::eventFlags().at(0).pattern, 0x0F0u) << "clear keeps only the bits given";
    // Without 0x01 in the mode all the bits asked for must be set. 0x0F0 holds both bits of 0x030,
    // and clearing them leaves 0x0C0.
    ASSERT_EQ(sceKernelWaitEventFlag(flag, 0x030, 0x20, &pattern, nullptr), 0);
    EXPECT_EQ(standin::eventFlags().at(0).pattern, 0x0C0u);
    // Bit 0x1 is no longer set here, so only the check of the mode, made before any waiting, lets
    // this call return.
    EXPECT_EQ(sceKernelWaitEventFlag(flag, 0x1, 0x02, &pattern, nullptr), ErrorIllegalMode);
    EXPECT_EQ(sceKernelWaitEventFlag(flag, 0, 0x01, &pattern, nullptr), ErrorNoBits);
}

TEST_F(Kernel, SetReleasesWaitersInTheirOrderEachClearingBeforeTheNext) {
    // Attribute 0x200 lets several threads wait on the flag at once; with 0 a second waiter is
    // refused.
    const SceUID flag = sceKernelCreateEventFlag("Event", 0x200, 0, nullptr);
    struct Wait {
        uint32_t bits, mode, seen = 0;
        // No wait returns 1: it gives 0 or a negative code. A result still at 1 therefore means
        // that the thread has not come back from its wait.
        int result = 1;
    } waits[] = {{0x00FF, 0x20}, {0xFF00, 0x01}, {0x00FF, 0x01}};
    std::vector<Task> tasks;
    // All tasks are stored before the first thread starts, so the vector does not grow and move
    // them while threads are using them.
    for (Wait& wait : waits)
        tasks.push_back([&wait, flag] { return wait.result = sceKernelWaitEventFlag(flag, wait.bits, wait.mode, &wait.seen, nullptr); });
    for (Task& task : tasks) startTask("waiter", task);
    // Lets all three threads reach their waits in the order they were started, so that the single
    // set below meets a full queue.
    standin::settleThreads();
    ASSERT_EQ(sceKernelSetEventFlag(flag, 0xFFFF), 0);
    standin::settleThreads();
    // The first waiter wants all of 0x00FF, sees 0xFFFF and clears its bits, leaving 0xFF00. The
    // second needs any bit of 0xFF00 and clears nothing. The third wants a bit of 0x00FF, but the
    // first has already taken them.
    EXPECT_EQ(waits[0].seen, 0xFFFFu);
    EXPECT_EQ(waits[1].seen, 0xFF00u);
    EXPECT_EQ(waits[2].result, 1) << "the third waiter sleeps on";
    EXPECT_EQ(standin::eventFlags().at(0).pattern, 0xFF00u);
    // Deleting the flag ends the third wait with an error code, so that thread writes its result
    // while the waits array still exists.
    sceKernelDeleteEventFlag(flag);
    standin::settleThreads();
    EXPECT_EQ(waits[2].result, int(0x800201B5));
}

TEST_F(Kernel, ASingleWaiterFlagRefusesASecondWaiter) {
    const SceUID flag = sceKernelCreateEventFlag("Event", 0, 0, nullptr);
    uint32_t seen = 0;
    Task waiter = [&] { return sceKernelWaitEventFlag(flag, 0x1, 0x01, &seen, nullptr); };
    const SceUID thread = startTask("waiter", waiter);
    standin::settleThreads();
    ASSERT_EQ(standin::pluginThreads().at(0).waitingFor, "event flag 0 bits 0x1");
    // The test's own thread is the second waiter here. It is refused at once instead of being put
    // to sleep, and the first waiter stays queued for the set that follows.
    EXPECT_EQ(sceKernelWaitEventFlag(flag, 0x1, 0x01, &seen, nullptr), ErrorMultipleWaiters);
    sceKernelSetEventFlag(flag, 0x3);
    EXPECT_EQ(sceKernelWaitThreadEnd(thread, nullptr), 0);
    // The waiter asked for bit 0x1 only but is given the whole pattern, 0x3.
    EXPECT_EQ(seen, 0x3u);
}

TEST_F(Kernel, ThreadsRunOneAtATimeReadyOnesByPriority) {
    // The tasks share this list without a lock, which is sound only because the scheduler runs one
    // of them at a time.
    std::vector<std::string> order;
    Task low = [&] { order.push_back("low"); return 0; };
    Task high = [&] { order.push_back("high"); return 0; };
    // A smaller number is a higher priority. The thread at 30 starts one at 20 and still goes on
    // to its own end: a start makes a thread ready but does not take the processor from the one
    // running. Only then is the choice made by priority, 20 before 40, although the thread at 40
    // was started first.
    Task first = [&] {
        startTask("low", low, 40);
        startTask("high", high, 20);
        order.push_back("first goes on");
        return 7;
    };
    const SceUID id = startTask("first", first, 30);
    EXPECT_EQ(sceKernelWaitThreadEnd(id, nullptr), 7) << "the entry's result is the exit status";
    // The wait above covers only the first thread, so the two it started are given their turn here
    // before the order is read.
    standin::settleThreads();
    EXPECT_EQ(order, (std::vector<std::string>{"first goes on", "high", "low"}));
}

TEST_F(Kernel, ThreadCallsCheckTheirArgumentsAndStates) {
    auto entry = [](SceSize, void*) { return sceKernelExitDeleteThread(3); };
    EXPECT_EQ(sceKernelCreateThread(nullptr, entry, 16, 0x1000, 0, nullptr), int(0x80020001));
    // Priorities 7 and 0x78 lie one step outside the accepted range, 8 to 0x77.
    EXPECT_EQ(sceKernelCreateThread("t", entry, 7, 0x1000, 0, nullptr), int(0x80020193));
    EXPECT_EQ(sceKernelCreateThread("t", entry, 0x78, 0x1000, 0, nullptr), int(0x80020193));
    EXPECT_EQ(sceKernelCreateThread("t", entry, 16, 0x1FF, 0, nullptr), int(0x80020194));
    // A stack of 0x1FF bytes is too small, while 0x201 is accepted and rounded up to the next
    // multiple of 0x100, which is 0x300.
    const SceUID dormant = sceKernelCreateThread("t", entry, 16, 0x201, 0, nullptr);
    ASSERT_GT(dormant, 0);
    EXPECT_EQ(standin::pluginThreads().at(0).stackSize, 0x300);
    EXPECT_EQ(sceKernelWaitThreadEnd(dormant, nullptr), ErrorDormant);
    // Id 0 stands for the caller, which cannot start itself, so it has a code of its own,
    // different from that of an id nobody was given.
    EXPECT_EQ(sceKernelStartThread(0, 0, nullptr), int(0x80020197));
    EXPECT_EQ(sceKernelStartThread(dormant + 10, 0, nullptr), ErrorUnknownThread);
    EXPECT_EQ(sceKernelDeleteThread(dormant), 0);

    const SceUID flag = sceKernelCreateEventFlag("Event", 0, 0, nullptr);
    // This thread sleeps twice. The flag holds it while the delete and start calls are tried on a
    // thread that is not dormant. The delay then keeps it alive until the test waits for its end;
    // had it deleted itself earlier, that wait would find an unknown id instead of the status 5.
    Task wait = [&] {
        uint32_t seen;
        sceKernelWaitEventFlag(flag, 1, 1, &seen, nullptr);
        sceKernelDelayThread(1000);  // ends only once the clock moves on
        return sceKernelExitDeleteThread(5);
    };
    const SceUID running = startTask("wait", wait);
    standin::settleThreads();
    EXPECT_EQ(sceKernelDeleteThread(running), ErrorNotDormant);
    EXPECT_EQ(sceKernelStartThread(running, 0, nullptr), ErrorNotDormant);
    sceKernelSetEventFlag(flag, 1);
    EXPECT_EQ(sceKernelWaitThreadEnd(running, nullptr), 5);
    EXPECT_TRUE(standin::pluginThreads().empty()) << "exit-and-delete removes the thread";
    EXPECT_EQ(sceKernelWaitThreadEnd(running, nullptr), ErrorUnknownThread);
}

TEST_F(Kernel, StartCopiesTheArgumentBlock) {
    struct Seen {
        SceSize length;
        int value;
    };
    // It is static because the entry must convert to a plain function pointer, so the lambda
    // cannot capture a local.
    static Seen seen;
    auto entry = [](SceSize length, void* block) {
        seen = {length, *static_cast<int*>(block)};
        return 0;
    };
    const SceUID id = sceKernelCreateThread("t", entry, 16, 0x1000, 0, nullptr);
    int value = 41;
    ASSERT_EQ(sceKernelStartThread(id, sizeof value, &value), 0);
    // Changing the caller's variable after the start tells the copy from the original: the thread
    // must still read 41.
    value = 0;
    EXPECT_EQ(sceKernelWaitThreadEnd(id, nullptr), 0);
    EXPECT_EQ(seen.length, sizeof value);
    EXPECT_EQ(seen.value, 41);
}

TEST_F(Kernel, MutexGoesToItsWaitersInTurnAndIsGivenUpByAnEndingThread) {
    const SceUID mutex = sceKernelCreateMutex("Mutex", 0, 0, nullptr);
    EXPECT_EQ(mutex, 0);
    // A mutex created with attribute 0 cannot be held more than once, so a starting count of 2
    // and, further down, a lock by 2 are refused with the same code.
    EXPECT_EQ(sceKernelCreateMutex("Mutex", 0, 2, nullptr), int(0x800201BD));
    // The test's own thread takes the mutex, so both tasks have to queue for it. Locking it again
    // returns an error instead of leaving the owner waiting for itself.
    ASSERT_EQ(sceKernelLockMutex(mutex, 1, nullptr), 0);
    EXPECT_EQ(sceKernelLockMutex(mutex, 1, nullptr), int(0x800201C8));
    EXPECT_EQ(sceKernelLockMutex(mutex, 2, nullptr), int(0x800201BD));
    std::vector<std::string> order;
    Task first = [&] {
        sceKernelLockMutex(mutex, 1, nullptr);
        order.push_back("first");
        return 0;  // ends holding it
    };
    // It can get the mutex only through the first thread's end, as that one never unlocks. Its
    // lock result becomes its exit status, so the 0 expected below shows that the mutex was handed
    // over without an error.
    Task second = [&] {
        const int result = sceKernelLockMutex(mutex, 1, nullptr);
        order.push_back("second");
        sceKernelUnlockMutex(mutex, 1);
        return result;
    };
    const SceUID one = startTask("first", first);
    const SceUID two = startTask("second", second);
    standin::settleThreads();
    EXPECT_EQ(standin::mutexes().at(0).waiters, 2u);
    // A thread that does not hold the mutex cannot unlock it, so the two waiters stay queued until
    // the test's own unlock.
    Task stranger = [&] { return sceKernelUnlockMutex(mutex, 1); };
    EXPECT_EQ(sceKernelWaitThreadEnd(startTask("stranger", stranger), nullptr), int(0x800201C5));
    ASSERT_EQ(sceKernelUnlockMutex(mutex, 1), 0);
    EXPECT_EQ(sceKernelWaitThreadEnd(one, nullptr), 0);
    EXPECT_EQ(sceKernelWaitThreadEnd(two, nullptr), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(standin::mutexes().at(0).lockLevel, 0);
}

// On the handheld an id names one object: the calls of another kind do not know it.
TEST_F(Kernel, EachKindsCallsRefuseTheIdsOfTheOtherKindsWithTheirUnknownIdError) {
    auto entry = [](SceSize, void*) { return 0; };
    // The thread first: id 0, which the thread calls take for the caller, goes to none then.
    const SceUID thread = sceKernelCreateThread("t", entry, 16, 0x1000, 0, nullptr);
    const SceUID flag = sceKernelCreateEventFlag("Event", 0, 0, nullptr);
    const SceUID mutex = sceKernelCreateMutex("Mutex", 0, 0, nullptr);
    const SceUID block = sceKernelAllocPartitionMemory(2, "block", 0, 0x100, nullptr);
    const std::vector<SceUID> ids = {flag, mutex, thread, block};
    for (SceUID id : ids) ASSERT_GE(id, 0);
    EXPECT_EQ(std::set<SceUID>(ids.begin(), ids.end()).size(), ids.size()) << "ids are unique across kinds";

    uint32_t pattern = 0;
    // Each row pairs a call with the one id it accepts and the code it gives for any other.
    // sceKernelGetBlockHeadAddr returns an address and no code, so its row turns null into 0 and
    // expects that.
    const struct {
        const char* call;
        SceUID own;
        std::function<int(SceUID)> make;
        int unknown;
    } calls[] = {
        {"sceKernelStartThread", thread, [](SceUID id) { return sceKernelStartThread(id, 0, nullptr); }, int(0x80020198)},
        {"sceKernelWaitThreadEnd", thread, [](SceUID id) { return sceKernelWaitThreadEnd(id, nullptr); }, int(0x80020198)},
        {"sceKernelDeleteThread", thread, [](SceUID id) { return sceKernelDeleteThread(id); }, int(0x80020198)},
        {"sceKernelWaitEventFlag", flag,
         [&](SceUID id) { return sceKernelWaitEventFlag(id, 1, 1, &pattern, nullptr); }, int(0x8002019A)},
        {"sceKernelSetEventFlag", flag, [](SceUID id) { return sceKernelSetEventFlag(id, 1); }, int(0x8002019A)},
        {"sceKernelClearEventFlag", flag, [](SceUID id) { return sceKernelClearEventFlag(id, 0); }, int(0x8002019A)},
        {"sceKernelDeleteEventFlag", flag, [](SceUID id) { return sceKernelDeleteEventFlag(id); }, int(0x8002019A)},
        {"sceKernelLockMutex", mutex, [](SceUID id) { return sceKernelLockMutex(id, 1, nullptr); }, int(0x800201C3)},
        {"sceKernelUnlockMutex", mutex, [](SceUID id) { return sceKernelUnlockMutex(id, 1); }, int(0x800201C3)},
        {"sceKernelDeleteMutex", mutex, [](SceUID id) { return sceKernelDeleteMutex(id); }, int(0x800201C3)},
        {"sceKernelFreePartitionMemory", block, [](SceUID id) { return sceKernelFreePartitionMemory(id); },
         int(0x800200CB)},
        {"sceKernelGetBlockHeadAddr", block,
         [](SceUID id) { return sceKernelGetBlockHeadAddr(id) == nullptr ? 0 : 1; }, 0},
    };
    for (const auto& call : calls) {
        for (SceUID id : ids) {
            // A call is not tried on its own id because it could succeed, and a delete would then
            // remove an object that later rows need. That leaves 12 calls with 3 foreign ids each,
            // 36 checks.
            if (id == call.own) continue;
            EXPECT_EQ(call.make(id), call.unknown) << call.call << " given id " << id;
        }
    }

    // The refused calls must also have changed nothing: the objects are still there, the mutex is
    // unlocked and the thread was not started.
    EXPECT_EQ(standin::eventFlags().size(), 1u);
    EXPECT_EQ(standin::mutexes().at(0).lockLevel, 0);
    EXPECT_EQ(standin::pluginThreads().at(0).state, standin::ThreadState::Dormant);
    ASSERT_EQ(standin::memoryBlocks().size(), 1u);
    EXPECT_EQ(standin::memoryBlocks()[0].id, block);
}

// The game's threads are of lower priority than the plug-in's: a refill that keeps the processor
// past a tick holds the game's frame back until it ends, and the game then waits for the tick
// after, so the tick in between is lost.
TEST_F(Kernel, AThreadThatDecodesHoldsTheGamesTicksBack) {
    constexpr Nanoseconds Millisecond = 1000000;
    ASSERT_TRUE(standin::setDecodeRate("ogg", 400000));  // 24000 frames in 60 ms
    const SceUID flag = sceKernelCreateEventFlag("Event", 0, 0, nullptr);
    // Once the flag is set the thread sleeps 20 ms, which leaves the processor free, and then
    // decodes for 60 ms, which does not. Only the second part can delay a frame.
    Task refill = [&] {
        uint32_t seen;
        sceKernelWaitEventFlag(flag, 1, 1, &seen, nullptr);
        sceKernelDelayThread(20000);
        standin::spendDecodeTime(0x99, 24000);
        return 0;
    };
    startTask("readThread", refill, 16);
    std::vector<Nanoseconds> frames;
    for (int frame = 1; frame <= 5; ++frame) {
        standin::advanceToNextTick();
        frames.push_back(standin::clockNow());
        // The flag is set at the second tick, 66.7 ms, so decoding starts at 86.7 ms. The third
        // frame, due at 100 ms, comes at 146.7 ms, and the next whole tick after that is the
        // fifth, at 166.7 ms.
        if (frame == 2) sceKernelSetEventFlag(flag, 1);
    }
    const Nanoseconds tick = standin::NanosecondsPerTick;
    EXPECT_EQ(frames, (std::vector<Nanoseconds>{tick, 2 * tick, 2 * tick + 80 * Millisecond, 5 * tick, 6 * tick}))
        << "the refill runs from 86.7 to 146.7 ms: the third frame waits for it, the tick at 133.3 ms is lost";
}

TEST_F(Kernel, ADriverWaitingForAThreadsEndMovesTheClockOn) {
    Task sleeper = [] { return sceKernelDelayThread(250000); };
    const SceUID id = startTask("sleeper", sleeper);
    // At 100 ms the sleeper still has 150 ms to go. The test is not one of the scheduler's
    // threads, so the wait below must move the clock itself, and it stops at 250 ms, exactly where
    // the delay ends.
    standin::advanceClockTo(100 * 1000000);
    EXPECT_EQ(standin::pluginThreads().at(0).waitingFor, "delay");
    EXPECT_EQ(sceKernelWaitThreadEnd(id, nullptr), 0);
    EXPECT_EQ(standin::clockNow(), 250 * 1000000);
}

}  // namespace
