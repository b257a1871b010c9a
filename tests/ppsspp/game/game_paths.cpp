/*
 * Each path function fills a register set, sends it through gameRun into one site's routine and,
 * where the path yields a result, picks it out of the registers that come back. Calls made by the
 * site code arrive in the extern "C" functions at the end, which pass them to the gameRoutines
 * callbacks or answer from file-level variables. A path that uses such a variable must set it
 * before its run. Every run starts from the top of the same gameStack, so one path must not be
 * entered from within another.
 */
#include "game_paths.h"

#include "game_firmware.h"

extern "C" {
void gameRun(uint32_t* registers, uint32_t routine);
void gameSiteRoutine0();
void gameSiteRoutine1();
void gameSiteRoutine2();
void gameSiteRoutine3();
void gameSiteRoutine4();
void gameSiteRoutine5();
void gameSiteRoutine6();
void gameSiteRoutine7();
void gameSiteRoutine8() __attribute__((weak));
void gameSiteRoutine9();
}

namespace testgame {
namespace {

enum Register { V0 = 2, V1, A0, A1, A2, A3, T0, T1, S0 = 16, S1, S2, S3, Sp = 29 };

constexpr uint32_t StickCentre = 0x80;
// Where each site's word lies in its routine (sites.S).
constexpr uint32_t SiteOffset[SiteCount] = {8, 8, 12, 8, 8, 16, 20, 8, 8, 8};
constexpr uint32_t StackBytes = 0x10000;
constexpr uint32_t CommandCount = 256;
constexpr uint32_t TickCounterOffset = TICK_OFFSET;

alignas(16) uint8_t gameStack[StackBytes];
uint32_t commandTable[2 * CommandCount];
uint32_t messageSlots[MessageSlotCount];
// Sized so that the tick counter is its last word. It is zeroed at start and keeps its value from
// one countTick to the next.
alignas(4) uint8_t gameStructure[TickCounterOffset + 4];
uint32_t heldForRead = 0;
uint32_t frameBufferToShow = 0;

uint32_t address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

struct Registers {
    uint32_t gpr[32];
};

// Distinct values in every register, so that what the site code reads is what the game set.
Registers entryRegisters() {
    Registers cpu;
    // Register 4, for example, starts as 0x5A040404, so a value that shows up in the wrong place
    // names the register it came from.
    for (uint32_t r = 0; r < 32; ++r) cpu.gpr[r] = 0x5A000000u + r * 0x00010101u;
    cpu.gpr[0] = 0;
    // The stack grows downwards, so it starts one past the last byte.
    cpu.gpr[Sp] = address(gameStack + StackBytes);
    return cpu;
}

// Takes the registers by value: gameRun changes this copy, and the caller sees the results only
// through the return value.
Registers run(int site, Registers cpu) {
    gameRun(cpu.gpr, siteRoutine(site));
    return cpu;
}

}  // namespace

GameRoutines gameRoutines{};

uint32_t siteRoutine(int site) {
    using Routine = void (*)();
    static const Routine routines[SiteCount] = {gameSiteRoutine0, gameSiteRoutine1, gameSiteRoutine2, gameSiteRoutine3,
                                                gameSiteRoutine4, gameSiteRoutine5, gameSiteRoutine6, gameSiteRoutine7,
                                                gameSiteRoutine8, gameSiteRoutine9};
    return address(reinterpret_cast<const void*>(routines[site]));
}

// Site 8 is declared weak, so its routine's address can be 0. Without the test the result would be
// the bare offset, 8, and would pass for a real site.
uint32_t siteAddress(int site) {
    const uint32_t routine = siteRoutine(site);
    return routine == 0 ? 0 : routine + SiteOffset[site];
}

uint32_t messageSlotsAddress() { return address(messageSlots); }

void scriptCommand(uint32_t code) {
    // Entry 0 becomes 0xC0DE0000, which is not zero, so it also marks the table as filled and the
    // loop runs once.
    if (commandTable[0] == 0)
        for (uint32_t c = 0; c < CommandCount; ++c) commandTable[2 * c] = 0xC0DE0000 | c;
    Registers cpu = entryRegisters();
    cpu.gpr[V1] = code;
    cpu.gpr[V0] = address(commandTable);
    run(3, cpu);
}

TextPath textByte(uint8_t byte) {
    Registers cpu = entryRegisters();
    // V0 holds the outcome of the comparison below 0x20 that the site code expects to be done
    // already: 0x0A gives 1, 0x41 gives 0.
    cpu.gpr[V0] = byte < 0x20 ? 1 : 0;
    cpu.gpr[V1] = byte;
    cpu = run(4, cpu);
    return cpu.gpr[A3] == 2 ? TextPath::ControlByte : cpu.gpr[A3] == 3 ? TextPath::ControlSequence : TextPath::Character;
}

void controlLetter(uint8_t letter, uint32_t letterAddress, uint32_t number) {
    Registers cpu = entryRegisters();
    cpu.gpr[A1] = letter;
    cpu.gpr[S0] = letterAddress;
    cpu.gpr[S3] = number;
    run(0, cpu);
}

void ownVoice(uint32_t number) {
    Registers cpu = entryRegisters();
    cpu.gpr[S3] = number;
    run(8, cpu);
}

void textSound() { run(1, entryRegisters()); }
void pageSwitchSound() { run(2, entryRegisters()); }

uint32_t readController(uint32_t held) {
    heldForRead = held;
    return run(5, entryRegisters()).gpr[A2];
}

uint32_t countTick() {
    Registers cpu = entryRegisters();
    cpu.gpr[A0] = address(gameStructure);
    return run(6, cpu).gpr[V0];
}

void closeMessageSlot(uint32_t slot) {
    Registers cpu = entryRegisters();
    cpu.gpr[V0] = address(messageSlots);
    // A byte offset into the word array: slot 3 gives 12.
    cpu.gpr[V1] = 4 * slot;
    run(7, cpu);
}

void presentFrame(uint32_t frame, uint32_t frameBuffer) {
    Registers cpu = entryRegisters();
    cpu.gpr[S1] = frame;
    frameBufferToShow = frameBuffer;
    run(9, cpu);
}

}  // namespace testgame

using namespace testgame;

// The game's routines that its site code calls (EABI: the fifth argument arrives in t0).
extern "C" void gamePlaySound(uint32_t sound, uint32_t, uint32_t, uint32_t, uint32_t volume) {
    if (gameRoutines.sound != nullptr) gameRoutines.sound(sound, volume);
}

// The site code passes only the record, so the buttons come from heldForRead. Both stick axes
// share the third word, which becomes 0x8080.
extern "C" void gameReadController(uint32_t* record) {
    record[0] = *reinterpret_cast<uint32_t*>(gameStructure + TickCounterOffset);
    record[1] = heldForRead;
    record[2] = StickCentre << 8 | StickCentre;
}

extern "C" void gamePlayOwnVoice(uint32_t number) {
    if (gameRoutines.ownVoice != nullptr) gameRoutines.ownVoice(number);
}

extern "C" void gamePresentFrame(uint32_t) {
    sceDisplaySetFrameBuf(reinterpret_cast<void*>(uintptr_t(frameBufferToShow)), 512, PixelFormat5551,
                          SetFrameBufNextFrame);
}
