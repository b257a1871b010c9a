// The game's registers at a hook site, as the site's entry stored them. Handlers read and write
// this record only; the entry reloads every register from it and resumes the game at
// `continueAddress`, which it sets to the link of the game's JAL (the word after its delay
// slot) before the handler runs. The layout is fixed for the handheld's assembly entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parlando {

enum GameRegister : int {
    Zero, At, V0, V1, A0, A1, A2, A3,
    T0, T1, T2, T3, T4, T5, T6, T7,
    S0, S1, S2, S3, S4, S5, S6, S7,
    T8, T9, K0, K1, Gp, Sp, Fp, Ra,
    GameRegisterCount
};

struct HookRegisters {
    uint32_t gpr[GameRegisterCount];
    uint32_t continueAddress;
};

static_assert(offsetof(HookRegisters, gpr) == 0);
static_assert(offsetof(HookRegisters, continueAddress) == 128);

using HookHandler = void (*)(HookRegisters& registers);

}  // namespace parlando
