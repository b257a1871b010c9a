// Instructions run with the architecture's delay slots: a branch's target takes effect after
// the next instruction. Memory goes through the stand-in's guest memory, word accesses as
// relaxed atomics, since the plug-in's threads read some of the same words.
#include "game/interpreter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/guest_memory.h"
#include "game/mips_code.h"
#include "sys/desktop/hook_entries.h"

namespace game {
namespace {

using namespace parlando;
namespace sys = parlando::sys;

// Bounds one `runUntil` call, so a loop in guest code ends in a fault instead of a hang. A native
// routine or a hook entry counts as a single step.
constexpr uint64_t StepLimit = 1'000'000;

std::string hex(uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Faults unless the range is mapped and the address is a multiple of the size; for single bytes
// the alignment test always passes.
uint8_t* mapped(uint32_t address, uint32_t size, const char* what) {
    uint8_t* bytes = standin::guestBytes(address, size);
    if (bytes == nullptr || address % size != 0) throw GameFault(std::string("the game ") + what + " at " + hex(address));
    return bytes;
}

uint32_t loadWord(uint32_t address, const char* what = "loads a word") {
    mapped(address, 4, what);
    return standin::guestLoadWord(address);
}

}  // namespace

// Registering an address again replaces its routine, so there is at most one per address.
void Interpreter::addNative(uint32_t address, NativeRoutine routine) {
    for (Native& native : natives_)
        if (native.address == address) {
            native.routine = std::move(routine);
            return;
        }
    natives_.push_back({address, std::move(routine)});
}

// ra receives a marker address, and the run ends when the routine jumps back to it. The caller's
// ra is overwritten.
void Interpreter::call(Cpu& cpu, uint32_t address) {
    cpu.gpr[Ra] = ReturnToHost;
    cpu.pc = address;
    cpu.nextPc = address + 4;
    runUntil(cpu, ReturnToHost);
}

void Interpreter::runUntil(Cpu& cpu, uint32_t stop) {
    for (uint64_t steps = 0; cpu.pc != stop; ++steps) {
        if (steps == StepLimit) throw GameFault("the game runs away at " + hex(cpu.pc));
        advance(cpu);
    }
}

void Interpreter::advance(Cpu& cpu) {
    // Matters when `runUntil` has another stop address: the routine returned without passing it.
    if (cpu.pc == ReturnToHost) throw GameFault("the game returned before reaching " + hex(cpu.nextPc));
    // One unsigned comparison covers both ends, since an address below the base wraps to a large
    // number.
    if (cpu.pc - sys::PluginCodeBase < sys::PluginCodeSize) {
        enterHook(cpu);
        return;
    }
    for (const Native& native : natives_) {
        if (native.address != cpu.pc) continue;
        native.routine(cpu);
        // A native stands for a whole routine, so control goes straight to ra. The delay slot of
        // the calling jump has already run.
        cpu.pc = cpu.gpr[Ra];
        cpu.nextPc = cpu.pc + 4;
        return;
    }
    const uint32_t instruction = loadWord(cpu.pc, "fetches an instruction");
    const uint32_t following = execute(cpu, instruction);
    cpu.gpr[Zero] = 0;
    // With a taken branch at 0x100 to 0x200, pc becomes 0x104 and nextPc 0x200, so the delay slot
    // runs before the target.
    cpu.pc = cpu.nextPc;
    cpu.nextPc = following;
}

void Interpreter::enterHook(Cpu& cpu) {
    const int site = sys::hookEntrySite(cpu.pc);
    if (site < 0) throw GameFault("the game jumps into the plug-in's code at " + hex(cpu.pc) + ", where no hook entry lies");
    HookRegisters registers{};
    std::memcpy(registers.gpr, cpu.gpr, sizeof registers.gpr);
    // Kept because the entry changes `registers` in place and the observer receives both states.
    const HookRegisters entered = registers;
    if (entering_) entering_(site);
    sys::runHookEntry(cpu.pc, registers, callFromHookEntry, this);
    std::memcpy(cpu.gpr, registers.gpr, sizeof cpu.gpr);
    cpu.gpr[Zero] = 0;
    // The entry decides where the game goes on. The Cpu is fully updated before the observer runs.
    cpu.pc = registers.continueAddress;
    cpu.nextPc = cpu.pc + 4;
    if (observer_) observer_(site, entered, registers);
}

// Lets a hook entry call a game routine. It runs on a Cpu of its own, so the interrupted one keeps
// its pc, and the results are copied back into the hook's registers.
void Interpreter::callFromHookEntry(void* context, HookRegisters& registers, uint32_t routine) {
    Cpu cpu;
    std::memcpy(cpu.gpr, registers.gpr, sizeof cpu.gpr);
    static_cast<Interpreter*>(context)->call(cpu, routine);
    // `call` put the return marker in ra; the hook's own value is restored so that the marker does
    // not leak into it.
    const uint32_t link = registers.gpr[Ra];
    std::memcpy(registers.gpr, cpu.gpr, sizeof registers.gpr);
    registers.gpr[Ra] = link;
}

// Returns the address of the instruction that follows the next one: a taken branch's target.
uint32_t Interpreter::execute(Cpu& cpu, uint32_t instruction) {
    using namespace mips;
    uint32_t* gpr = cpu.gpr;
    const uint32_t op = instruction >> 26;
    const uint32_t rs = instruction >> 21 & 31, rt = instruction >> 16 & 31, rd = instruction >> 11 & 31;
    // Sign-extended, then held unsigned so that additions wrap: 0xFFF0 becomes 0xFFFFFFF0, which
    // subtracts 16.
    const auto offset = uint32_t(int32_t(int16_t(uint16_t(instruction))));
    const uint32_t jumpTarget = ((cpu.pc + 4) & 0xF0000000) | (instruction & 0x03FFFFFF) << 2;
    // Counted in words from the delay slot: offset 5 at 0x100 leads to 0x118.
    const uint32_t branchTarget = cpu.pc + 4 + offset * 4;
    uint32_t following = cpu.nextPc + 4;
    switch (op) {
        case OpSpecial:
            switch (instruction & 63) {
                case FunctSll: gpr[rd] = gpr[rt] << (instruction >> 6 & 31); break;
                case FunctJr: following = gpr[rs]; break;
                case FunctAddu: gpr[rd] = gpr[rs] + gpr[rt]; break;
                default: throw GameFault("unknown instruction " + hex(instruction) + " at " + hex(cpu.pc));
            }
            break;
        // The return address skips the delay slot, which has run by the time the routine returns.
        case OpJal: gpr[Ra] = cpu.pc + 8; [[fallthrough]];
        case OpJ: following = jumpTarget; break;
        case OpBeq: if (gpr[rs] == gpr[rt]) following = branchTarget; break;
        case OpBne: if (gpr[rs] != gpr[rt]) following = branchTarget; break;
        case OpAddiu: gpr[rt] = gpr[rs] + offset; break;
        case OpLw: gpr[rt] = loadWord(gpr[rs] + offset); break;
        case OpLbu: gpr[rt] = __atomic_load_n(mapped(gpr[rs] + offset, 1, "loads a byte"), __ATOMIC_RELAXED); break;
        case OpSw:
            mapped(gpr[rs] + offset, 4, "stores a word");
            standin::guestStoreWord(gpr[rs] + offset, gpr[rt]);
            break;
        default: throw GameFault("unknown instruction " + hex(instruction) + " at " + hex(cpu.pc));
    }
    return following;
}

}  // namespace game
