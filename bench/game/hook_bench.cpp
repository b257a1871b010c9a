// One call of the text character hook (site 4) and of the script command hook (site 3) on the
// desktop: the portable handler alone, the desktop entry around it, and the game's whole path
// through the site in the interpreter. The argument is how far the dialog has got before the
// measured call (characters counted, commands dispatched): the cost must not depend on it.
// Every allocation during the measured calls is counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/game_context.h"
#include "core/settings.h"
#include "firmware/stand_in.h"
#include "game/dialog_state.h"
#include "game/game_module.h"
#include "game/game_paths.h"
#include "game/hook_table.h"
#include "game/hooks.h"
#include "game/interpreter.h"
#include "game/patcher.h"
#include "game/supported_games.h"
#include "playback/decoder_table.h"
#include "sys/desktop/hook_entries.h"
#include "sys/hook_entries.h"

namespace {

// Constant-initialised, so operator new can count here even for static initialisers that run
// before main.
std::atomic<uint64_t> allocations{0};

}  // namespace

// These replace the global allocation functions, so malloc and free are the matching pair;
// GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    // Relaxed order is enough, as the count guards no other data. It only grows: a call that
    // allocates and releases at once still shows.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure here and thrown as bad_alloc,
    // so an empty request asks for one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace parlando;

// The zero game loaded at its usual base and patched, with a message open.
struct PatchedZero {
    PatchedZero() : module(game::layOutGameModule(game::Title::Zero, LinkBase)), paths(module, interpreter) {
        standin::resetFirmware();
        game::loadGame(module);
        gameContext.game = Game::Zero;
        gameContext.GameBase = LinkBase;
        // The folder is 23 characters; the 24th byte copied is its terminator, which
        // clipFolderLength leaves out.
        std::memcpy(gameContext.clipFolder, "ms0:/PSP/parlando/zero/", 24);
        gameContext.clipFolderLength = 23;
        std::memcpy(gameContext.format, "wav", 4);
        gameContext.formatInit = initWavDecoder;
        readSettings(&settings, "ms0:/PSP/parlando/parlando.ini");
        installPatches();
        paths.countTick();
        paths.scriptCommand(0x55);
    }
    // Members are built in this order and paths is given the other two, so it has to stay last.
    game::GameModule module;
    game::Interpreter interpreter;
    game::GamePaths paths;
};

// Built on the first call and shared by all six benchmarks, so dialog state carries over from one
// to the next. Each benchmark calls it before reading allocations, which keeps the set-up's own
// out of the count.
PatchedZero& patchedZero() {
    static PatchedZero game;
    return game;
}

// Called after the measuring loop, once iterations() is final. The figure is a mean: 5 allocations
// in 1000 calls show as 0.005.
void countAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocations/call"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}

// The callback for runHookEntry. It leaves the registers as they are, so the entry benchmarks time
// no game code behind it.
void ignoreGameCall(void*, HookRegisters&, sys::GuestAddress) {}

void TextCharacterHandler(benchmark::State& state) {
    patchedZero();
    // Stored directly instead of feeding in that many characters, so even 1000000 costs no set-up
    // time.
    dialogState.charCount.set(uint32_t(state.range(0)));
    HookRegisters registers{};
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        // The handler gets the registers by reference and may change them, so both inputs are set
        // again before each call.
        registers.gpr[V0] = 0;
        registers.gpr[V1] = 'a';
        textCharacterHook(registers);
        benchmark::DoNotOptimize(registers);
    }
    countAllocations(state, before);
}

void TextCharacterEntry(benchmark::State& state) {
    patchedZero();
    dialogState.charCount.set(uint32_t(state.range(0)));
    HookRegisters registers{};
    const sys::GuestAddress entry = sys::hookEntryAddress(SiteTextCharacter);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        registers.gpr[V0] = 0;
        registers.gpr[V1] = 'a';
        sys::runHookEntry(entry, registers, ignoreGameCall, nullptr);
        benchmark::DoNotOptimize(registers);
    }
    countAllocations(state, before);
}

void TextCharacterGamePath(benchmark::State& state) {
    PatchedZero& game = patchedZero();
    dialogState.charCount.set(uint32_t(state.range(0)));
    const uint64_t before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(game.paths.textByte('a'));
    countAllocations(state, before);
}

void ScriptCommandHandler(benchmark::State& state) {
    PatchedZero& game = patchedZero();
    // Dispatches the earlier commands through the whole game path, cycling through 0 to 255: for
    // 1000 that is three full rounds, then 0 to 231. The game is shared and the library may run
    // this function several times, so they come on top of those already dispatched.
    for (int64_t i = 0; i < state.range(0); ++i) game.paths.scriptCommand(uint32_t(i % 256));
    HookRegisters registers{};
    uint32_t command = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        // The first measured command is 1, and 255 is followed by 0, so a long run averages over
        // all 256 numbers instead of timing a single one.
        registers.gpr[V1] = command = (command + 1) % 256;
        registers.gpr[V0] = game.module.commandTable;
        scriptCommandHook(registers);
        benchmark::DoNotOptimize(registers);
    }
    countAllocations(state, before);
}

void ScriptCommandEntry(benchmark::State& state) {
    PatchedZero& game = patchedZero();
    for (int64_t i = 0; i < state.range(0); ++i) game.paths.scriptCommand(uint32_t(i % 256));
    HookRegisters registers{};
    const sys::GuestAddress entry = sys::hookEntryAddress(SiteScriptCommand);
    uint32_t command = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        registers.gpr[V1] = command = (command + 1) % 256;
        registers.gpr[V0] = game.module.commandTable;
        sys::runHookEntry(entry, registers, ignoreGameCall, nullptr);
        benchmark::DoNotOptimize(registers);
    }
    countAllocations(state, before);
}

void ScriptCommandGamePath(benchmark::State& state) {
    PatchedZero& game = patchedZero();
    for (int64_t i = 0; i < state.range(0); ++i) game.paths.scriptCommand(uint32_t(i % 256));
    uint32_t command = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) game.paths.scriptCommand(command = (command + 1) % 256);
    countAllocations(state, before);
}

}  // namespace

BENCHMARK(TextCharacterHandler)->Arg(0)->Arg(1000)->Arg(1000000);
BENCHMARK(TextCharacterEntry)->Arg(0)->Arg(1000)->Arg(1000000);
BENCHMARK(TextCharacterGamePath)->Arg(0)->Arg(1000)->Arg(1000000);
// These arguments stop at 100000 where the text ones reach 1000000: each earlier command is really
// dispatched during set-up, again on every run of the function.
BENCHMARK(ScriptCommandHandler)->Arg(0)->Arg(1000)->Arg(100000);
BENCHMARK(ScriptCommandEntry)->Arg(0)->Arg(1000)->Arg(100000);
BENCHMARK(ScriptCommandGamePath)->Arg(0)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
