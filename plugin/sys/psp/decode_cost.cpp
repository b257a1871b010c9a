// Handheld: the decoding itself took the time.
#include "sys/decode_cost.h"

namespace parlando::sys {

void spendDecodeTime(uint16_t, int32_t) {}

}  // namespace parlando::sys
