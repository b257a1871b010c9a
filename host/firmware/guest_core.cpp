#include "firmware/guest_core.h"

#include "firmware/scheduler.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

namespace standin::guest_core {
namespace {

// Guarded by the kernel lock.
struct GuestCore {
    int core = -1;
    pid_t keeper = 0;  // by its system id: it may have ended by the reset
    std::optional<cpu_set_t> keeperCores;  // the kept thread's cores before
};

GuestCore& guest() {
    static GuestCore state;
    return state;
}

bool& oneCore() {
    static bool keep = true;
    return keep;
}

pid_t self() { return pid_t(syscall(SYS_gettid)); }

bool pin(int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace

// Where the system cannot say or set a thread's core, the threads run wherever it puts them.
void keepCaller() {
    GuestCore& g = guest();
    if (!oneCore() || g.core >= 0 || g.keeperCores) return;
    cpu_set_t before;
    const int core = sched_getcpu();
    if (core < 0 || sched_getaffinity(0, sizeof before, &before) != 0 || !pin(core)) return;
    g.core = core;
    g.keeper = self();
    g.keeperCores = before;
}

void enter() {
    if (guest().core >= 0) pin(guest().core);
}

void release() {
    GuestCore& g = guest();
    if (g.keeperCores) sched_setaffinity(g.keeper, sizeof *g.keeperCores, &*g.keeperCores);
    g = GuestCore{};
}

}  // namespace standin::guest_core

namespace standin {

void keepGuestThreadsOnOneCore(bool keep) {
    scheduler::Lock lock = scheduler::lockKernel();
    guest_core::oneCore() = keep;
}

}  // namespace standin
