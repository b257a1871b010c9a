// 64-bit division for a 32-bit processor without it, as the compiler's helper routines do it.
// A divisor of 0 gives a quotient of all ones and the dividend as remainder.
#pragma once

#include <cstdint>

namespace parlando::runtime {

uint64_t divideUnsigned(uint64_t dividend, uint64_t divisor, uint64_t* remainder);
int64_t divideSigned(int64_t dividend, int64_t divisor, int64_t* remainder);

}  // namespace parlando::runtime
