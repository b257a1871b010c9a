// Handheld: a refused clip is skipped in silence.
#include "sys/clip_refusal.h"

namespace parlando::sys {

void refuseClip(ClipRefusal, uint32_t) {}

}  // namespace parlando::sys
