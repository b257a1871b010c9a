/*
 * Plays the game's code around each hook site and checks what it leaves behind. Each path fills a
 * fresh register set, puts its inputs where the routine expects them, and has `run` call the
 * routine in the interpreter; the path then compares result registers and guest memory with what
 * the inputs imply. The routines call back into natives registered by the constructor, which pass
 * sounds, buttons and voices on to the owner's callbacks. A mismatch throws a GameFault that names
 * the site.
 */
#include "game/game_paths.h"

#include <string>

#include "firmware/guest_memory.h"

namespace game {
namespace {

using namespace parlando;

// Besides the registers a callee must save, sp is here, so a routine that leaves its stack frame
// unpopped is caught too.
constexpr int KeptRegisters[] = {S0, S1, S2, S3, S4, S5, S6, S7, Gp, Sp, Fp};
constexpr const char* RegisterNames[GameRegisterCount] = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
constexpr uint32_t RecordBytes = 32;  // the controller path's stack frame, the record at its bottom
constexpr uint32_t StickCentre = 0x80;

void require(bool holds, int site, const char* what, const char* subject = "") {
    if (!holds) throw GameFault(std::string("the game's ") + siteName(site) + " path: " + subject + what);
}

}  // namespace

const char* siteName(int site) {
    constexpr const char* names[SiteCount] = {"voice code", "text sound", "dialog switch", "script command",
                                              "text character", "controller", "tick counter", "dialog close",
                                              "original voice", "frame"};
    return site >= 0 && site < SiteCount ? names[site] : "unknown";
}

// The natives capture `this`, so this object must stay in place for as long as the interpreter may
// run them. Callbacks are looked up at call time and can be set later; an unset one is skipped,
// and unset buttons read as 0.
GamePaths::GamePaths(const GameModule& module, Interpreter& interpreter) : module_(module), interpreter_(interpreter) {
    interpreter.addNative(module.playSound, [this](Cpu& cpu) {
        if (onSound) onSound(cpu.gpr[A0], cpu.gpr[T0]);
        cpu.gpr[V0] = 0;
    });
    interpreter.addNative(module.readController, [this](Cpu& cpu) {
        const uint32_t record = cpu.gpr[A0];
        standin::guestStoreWord(record, standin::guestLoadWord(module_.tickCounter));
        standin::guestStoreWord(record + 4, heldButtons ? heldButtons() : 0);
        // Writes 0x00008080, so bytes 8 and 9 of the record both hold the centre value; the path
        // loads byte 9 into v1.
        standin::guestStoreWord(record + 8, StickCentre << 8 | StickCentre);
        cpu.gpr[V0] = 1;
    });
    interpreter.addNative(module.playOwnVoice, [this](Cpu& cpu) {
        if (onOwnVoice) onOwnVoice(cpu.gpr[A0]);
    });
    interpreter.addNative(module.presentFrame, [this](Cpu& cpu) {
        require(cpu.gpr[A0] == frameToPresent_, 9, "the frame routine got the wrong frame in a0");
        presented_ = true;
    });
}

// Distinct values in every register, so that a register a path must keep shows when it is not.
Cpu GamePaths::entryRegisters() const {
    Cpu cpu;
    // Register 4, for example, starts as 0x5A040404. A path overwrites just the registers it uses
    // as inputs.
    for (int r = 1; r < GameRegisterCount; ++r) cpu.gpr[r] = 0x5A000000u + uint32_t(r) * 0x00010101u;
    cpu.gpr[Sp] = module_.stackTop;
    return cpu;
}

// `notKept` is a bit mask by register number, for registers that this path allows to change. The
// shift binds tighter than the `&`.
void GamePaths::run(int site, Cpu& cpu, uint32_t notKept) {
    const Cpu entered = cpu;
    interpreter_.call(cpu, module_.routine[site]);
    for (int r : KeptRegisters)
        if ((notKept & 1u << r) == 0)
            require(cpu.gpr[r] == entered.gpr[r], site, " was not kept", RegisterNames[r]);
}

void GamePaths::scriptCommand(uint32_t code) {
    Cpu cpu = entryRegisters();
    cpu.gpr[V1] = code;
    cpu.gpr[V0] = module_.commandTable;
    run(3, cpu);
    // The routine shifts the code left by 3 and adds the table: code 5 gives the table plus 40,
    // where the module's data holds 0xC0DE0005.
    const uint32_t entry = module_.commandTable + 8 * code;
    require(cpu.gpr[V1] == entry, 3, "v1 is not the command's table entry");
    require(cpu.gpr[T1] == standin::guestLoadWord(entry), 3, "the command's handler was not loaded");
}

// The routine reports its branch in a3: 'A' leaves 1, 0x0A leaves 2 and '#' leaves 3. In all three
// cases v0 ends as 0x23, because that load also runs in the branch's delay slot.
TextPath GamePaths::textByte(uint8_t byte) {
    Cpu cpu = entryRegisters();
    const bool control = byte < 0x20;
    cpu.gpr[V0] = control ? 1 : 0;
    cpu.gpr[V1] = byte;
    run(4, cpu);
    require(cpu.gpr[V0] == '#', 4, "v0 is not 0x23");
    const TextPath path = cpu.gpr[A3] == 2 ? TextPath::ControlByte
                          : cpu.gpr[A3] == 3 ? TextPath::ControlSequence
                                             : TextPath::Character;
    const TextPath expected = control ? TextPath::ControlByte : byte == '#' ? TextPath::ControlSequence : TextPath::Character;
    // The range test is needed because the mapping above turns any other a3, such as 7, into
    // Character.
    require(cpu.gpr[A3] >= 1 && cpu.gpr[A3] <= 3 && path == expected, 4, "the byte took the wrong path");
    return path;
}

// No result is checked here beyond the kept registers, which include the s0 and s3 set as inputs.
void GamePaths::controlLetter(uint8_t letter, uint32_t letterAddress, uint32_t number) {
    Cpu cpu = entryRegisters();
    cpu.gpr[A1] = letter;
    cpu.gpr[S0] = letterAddress;
    cpu.gpr[S3] = number;
    run(0, cpu);
}

void GamePaths::ownVoice(uint32_t number) {
    Cpu cpu = entryRegisters();
    cpu.gpr[S3] = number;
    run(8, cpu);
}

void GamePaths::textSound() {
    Cpu cpu = entryRegisters();
    run(1, cpu);
}

void GamePaths::pageSwitchSound() {
    Cpu cpu = entryRegisters();
    run(2, cpu);
}

uint32_t GamePaths::readController() {
    Cpu cpu = entryRegisters();
    run(5, cpu);
    // The routine's frame is popped by now, but its memory still holds the record, whose button
    // word lies 4 bytes above the frame's bottom.
    const uint32_t buttonWord = module_.stackTop - RecordBytes + 4;
    require(cpu.gpr[A2] == cpu.gpr[A0] && cpu.gpr[A0] == standin::guestLoadWord(buttonWord), 5,
            "a0, a2 and the button word disagree");
    require(cpu.gpr[V1] == StickCentre, 5, "v1 is not the record's byte at sp + 9");
    return cpu.gpr[A2];
}

uint32_t GamePaths::countTick() {
    Cpu cpu = entryRegisters();
    cpu.gpr[A0] = module_.gameStructure;
    run(6, cpu);
    // Read back from memory after the run, so the stored count and the copy in v0 must agree.
    const uint32_t counter = standin::guestLoadWord(module_.tickCounter);
    require(cpu.gpr[A1] == 0 && cpu.gpr[V0] == counter, 6, "a1 or v0 is wrong after the count");
    return counter;
}

void GamePaths::closeMessage(uint32_t slot) {
    Cpu cpu = entryRegisters();
    // A slot is one word, so slot 3 lies 12 bytes into the table.
    const uint32_t offset = 4 * slot;
    cpu.gpr[V0] = module_.messageSlots;
    cpu.gpr[V1] = offset;
    // s0 is exempt from the kept check on this path alone.
    run(7, cpu, 1u << S0);
    require(cpu.gpr[V0] == module_.messageSlots + offset, 7, "v0 is not v0 + v1");
    require(standin::guestLoadWord(module_.messageSlots + offset) == 0, 7, "the message's slot was not cleared");
}

void GamePaths::presentFrame(uint32_t frame) {
    Cpu cpu = entryRegisters();
    cpu.gpr[S1] = frame;
    frameToPresent_ = frame;
    // Cleared before the run, so that an earlier frame's presentation cannot satisfy the check
    // below. The expected frame must also be set first, since the native compares a0 with it.
    presented_ = false;
    run(9, cpu);
    require(presented_, 9, "the frame routine did not run");
}

}  // namespace game
