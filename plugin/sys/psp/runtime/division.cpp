/*
 * Divides bit by bit where an operand needs 64 bits and by the processor's own 32-bit division
 * where both fit. The signed form divides magnitudes through the unsigned one and then puts the
 * signs back.
 */
#include "sys/psp/runtime/division.h"

namespace parlando::runtime {

uint64_t divideUnsigned(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    if (divisor == 0) {
        *remainder = dividend;
        return ~uint64_t(0);
    }
    // The processor divides 32-bit numbers itself.
    if ((dividend | divisor) >> 32 == 0) {
        *remainder = uint32_t(dividend) % uint32_t(divisor);
        return uint32_t(dividend) / uint32_t(divisor);
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    // `rest` is made of at most 63 dividend bits before each shift, so no bit is lost.
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= uint64_t(1) << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

// Truncates toward zero; the remainder takes the dividend's sign.
int64_t divideSigned(int64_t dividend, int64_t divisor, int64_t* remainder) {
    // Negating as unsigned also works for the smallest int64_t, whose magnitude no int64_t holds.
    const uint64_t magnitude = dividend < 0 ? 0 - uint64_t(dividend) : uint64_t(dividend);
    const uint64_t by = divisor < 0 ? 0 - uint64_t(divisor) : uint64_t(divisor);
    uint64_t rest = 0;
    uint64_t quotient = divideUnsigned(magnitude, by, &rest);
    if ((dividend < 0) != (divisor < 0)) quotient = 0 - quotient;
    *remainder = int64_t(dividend < 0 ? 0 - rest : rest);
    return int64_t(quotient);
}

}  // namespace parlando::runtime
