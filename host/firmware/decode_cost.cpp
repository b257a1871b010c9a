/*
 * Turns decoded frames into virtual time for the thread that decoded them. A format tag gives a
 * name, the name a table row, and the row's rate divides the frame count; the clock then keeps the
 * thread computing that long. The public functions share the table, and each takes the kernel lock
 * before touching it.
 */
#include "firmware/decode_cost.h"

#include <array>

#include "firmware/clock_internal.h"

namespace standin {
namespace {

struct FormatCost {
    const char* name;
    uint32_t defaultRate;
    uint32_t rate;
};

// Guarded by the kernel lock.
std::array<FormatCost, 3>& costs() {
    static std::array<FormatCost, 3> table = {{{"wav", DefaultWavDecodeRate, DefaultWavDecodeRate},
                                               {"ogg", DefaultOggDecodeRate, DefaultOggDecodeRate},
                                               {"at3", DefaultAt3DecodeRate, DefaultAt3DecodeRate}}};
    return table;
}

FormatCost* find(const std::string& format) {
    for (FormatCost& cost : costs())
        if (format == cost.name) return &cost;
    return nullptr;
}

// Each name returned here must be in the table, because spendDecodeTime uses the row found without
// checking it for null.
const char* formatOfTag(uint16_t formatTag) {
    switch (formatTag) {
        case 0x0001: return "wav";
        case 0x0099: return "ogg";
        case 0x0270:
        case 0xFFFE: return "at3";
        default: return nullptr;
    }
}

}  // namespace

bool setDecodeRate(const std::string& format, uint32_t framesPerSecond) {
    scheduler::Lock lock = scheduler::lockKernel();
    FormatCost* cost = find(format);
    if (cost == nullptr) return false;
    cost->rate = framesPerSecond;
    return true;
}

std::optional<uint32_t> decodeRate(const std::string& format) {
    scheduler::Lock lock = scheduler::lockKernel();
    const FormatCost* cost = find(format);
    if (cost == nullptr) return std::nullopt;
    return cost->rate;
}

void spendDecodeTime(uint16_t formatTag, int32_t frames) {
    scheduler::Lock lock = scheduler::lockKernel();
    const char* format = formatOfTag(formatTag);
    // A caller that is not a plug-in thread is charged nothing.
    if (format == nullptr || frames <= 0 || scheduler::currentThread() == nullptr) return;
    const uint32_t rate = find(format)->rate;
    // Free decoding has to leave before the division below. At 350000 frames a second, 3500 frames
    // cost 10 ms.
    if (rate == 0) return;
    scheduler::Waiter waiter;
    waiter.kind = "decoding";
    clock_core::compute(lock, Nanoseconds(frames) * NanosecondsPerSecond / rate, waiter);
}

void resetDecodeRates() {
    scheduler::Lock lock = scheduler::lockKernel();
    for (FormatCost& cost : costs()) cost.rate = cost.defaultRate;
}

}  // namespace standin
