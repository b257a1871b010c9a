// Encoders for the few MIPS instructions the game stand-in's code uses.
#pragma once

#include <cstdint>

#include "sys/hook_registers.h"

namespace game::mips {

using parlando::GameRegister;

inline constexpr uint32_t OpSpecial = 0x00, OpJ = 0x02, OpJal = 0x03, OpBeq = 0x04, OpBne = 0x05, OpAddiu = 0x09,
                          OpLw = 0x23, OpLbu = 0x24, OpSw = 0x2B;
inline constexpr uint32_t FunctSll = 0x00, FunctJr = 0x08, FunctAddu = 0x21;

constexpr uint32_t immediate(uint32_t op, int rs, int rt, int32_t value) {
    // The mask keeps a negative value's sign bits out of the register fields: addiu(29, 29, -32)
    // gives 0x27BDFFE0. A value beyond 16 bits is cut without notice.
    return op << 26 | uint32_t(rs) << 21 | uint32_t(rt) << 16 | (uint32_t(value) & 0xFFFF);
}
// OpSpecial is 0, so the opcode field needs no term of its own.
constexpr uint32_t special(int rs, int rt, int rd, uint32_t shift, uint32_t funct) {
    return uint32_t(rs) << 21 | uint32_t(rt) << 16 | uint32_t(rd) << 11 | shift << 6 | funct;
}

// The all-zero word is also sll(0, 0, 0), a shift into the register that stays zero.
constexpr uint32_t nop() { return 0; }
constexpr uint32_t sll(int rd, int rt, uint32_t shift) { return special(0, rt, rd, shift, FunctSll); }
constexpr uint32_t addu(int rd, int rs, int rt) { return special(rs, rt, rd, 0, FunctAddu); }
constexpr uint32_t jr(int rs) { return special(rs, 0, 0, 0, FunctJr); }
constexpr uint32_t addiu(int rt, int rs, int32_t value) { return immediate(OpAddiu, rs, rt, value); }
constexpr uint32_t lw(int rt, int32_t offset, int base) { return immediate(OpLw, base, rt, offset); }
constexpr uint32_t lbu(int rt, int32_t offset, int base) { return immediate(OpLbu, base, rt, offset); }
constexpr uint32_t sw(int rt, int32_t offset, int base) { return immediate(OpSw, base, rt, offset); }
// Branch offsets count words from the delay slot.
constexpr uint32_t beq(int rs, int rt, int32_t words) { return immediate(OpBeq, rs, rt, words); }
constexpr uint32_t bne(int rs, int rt, int32_t words) { return immediate(OpBne, rs, rt, words); }
// The word holds bits 2 to 27 of the target, so j(0x08804000) is 0x0A201000. The top four bits
// come from the address of the delay slot, so a jump stays within its 256 MB region.
constexpr uint32_t j(uint32_t target) { return OpJ << 26 | ((target >> 2) & 0x03FFFFFF); }
constexpr uint32_t jal(uint32_t target) { return OpJal << 26 | ((target >> 2) & 0x03FFFFFF); }

}  // namespace game::mips
