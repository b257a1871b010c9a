/*
 * Keeps one call counter and one failure window per firmware call, plus a list of path fragments
 * whose opens fail. Tests set these through failCall and failOpensOf, and the firmware's own calls
 * consult them through shouldFail and shouldFailOpen. One lock guards it all, as several threads
 * may ask at once.
 */
#include "firmware/faults.h"

#include <array>
#include <mutex>
#include <vector>

namespace standin {
namespace {

struct Plan {
    uint32_t calls = 0;
    bool armed = false;
    uint32_t after = 0;
    uint32_t times = 0;
};

struct FaultState {
    std::mutex lock;
    std::array<Plan, size_t(FaultCall::Count)> plans;
    std::vector<std::string> failingOpens;
};

FaultState& state() {
    static FaultState faults;
    return faults;
}

}  // namespace

void failCall(FaultCall call, uint32_t after, uint32_t times) {
    std::lock_guard guard(state().lock);
    Plan& plan = state().plans[size_t(call)];
    plan.armed = true;
    // The window is counted from the calls already made: after 5 calls, failCall(call, 2, 1)
    // stores 7, so indexes 5 and 6 succeed, 7 fails and 8 succeeds again.
    plan.after = plan.calls + after;
    plan.times = times;
}

void failOpensOf(const std::string& fragment) {
    std::lock_guard guard(state().lock);
    state().failingOpens.push_back(fragment);
}

void clearFaults() {
    std::lock_guard guard(state().lock);
    // This zeroes the counters too, so callCount starts again from 0.
    state().plans = {};
    state().failingOpens.clear();
}

bool shouldFail(FaultCall call) {
    std::lock_guard guard(state().lock);
    Plan& plan = state().plans[size_t(call)];
    const uint32_t index = plan.calls++;
    if (!plan.armed || index < plan.after) return false;
    return plan.times == 0 || index < plan.after + plan.times;
}

bool shouldFailOpen(const std::string& path) {
    std::lock_guard guard(state().lock);
    for (const std::string& fragment : state().failingOpens)
        if (path.find(fragment) != std::string::npos) return true;
    return false;
}

uint32_t callCount(FaultCall call) {
    std::lock_guard guard(state().lock);
    return state().plans[size_t(call)].calls;
}

}  // namespace standin
