// A small MIPS interpreter for the game stand-in's code: the instructions found around the
// hook sites, the patched J/JAL words, jumps into the plug-in's hook entries and the game's
// routines that the stand-in provides natively.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "sys/hook_registers.h"

namespace game {

struct Cpu {
    uint32_t gpr[parlando::GameRegisterCount]{};
    uint32_t pc = 0;
    uint32_t nextPc = 0;  // the instruction after pc: a branch's target once its delay slot ran
};

// The game did something the handheld would not survive, or broke what it relies on.
class GameFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a routine called by the host returns to; never code.
inline constexpr uint32_t ReturnToHost = 0x0FFFFFF0;

class Interpreter {
public:
    using NativeRoutine = std::function<void(Cpu&)>;
    using HookObserver = std::function<void(int site, const parlando::HookRegisters& entered,
                                            const parlando::HookRegisters& left)>;

    // A game routine at `address` run natively: it sees the registers, then returns to ra. A
    // later routine at the same address replaces the earlier one.
    void addNative(uint32_t address, NativeRoutine routine);
    // Told of every hook entry: `entering` before it runs, `observer` after, with the registers
    // the game jumped in with and those it resumes with.
    void setHookObservers(std::function<void(int site)> entering, HookObserver observer) {
        entering_ = std::move(entering);
        observer_ = std::move(observer);
    }

    // Calls the routine at `address` as the host's own call; returns when it returns.
    void call(Cpu& cpu, uint32_t address);
    // Runs from cpu.pc until the next instruction to run is at `stop`.
    void runUntil(Cpu& cpu, uint32_t stop);

private:
    struct Native {
        uint32_t address;
        NativeRoutine routine;
    };

    void advance(Cpu& cpu);
    void enterHook(Cpu& cpu);
    uint32_t execute(Cpu& cpu, uint32_t instruction);
    static void callFromHookEntry(void* context, parlando::HookRegisters& registers, uint32_t routine);

    std::vector<Native> natives_;
    std::function<void(int site)> entering_;
    HookObserver observer_;
};

}  // namespace game
