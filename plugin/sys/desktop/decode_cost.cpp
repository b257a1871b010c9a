// Desktop: the stand-in's clock charges the decoding thread at its rate for the format.
#include "sys/decode_cost.h"

#include "firmware/decode_cost.h"

namespace parlando::sys {

void spendDecodeTime(uint16_t formatTag, int32_t frames) { standin::spendDecodeTime(formatTag, frames); }

}  // namespace parlando::sys
