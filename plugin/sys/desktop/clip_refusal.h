// Desktop: the reason the last refusal gave, for tools that say why a clip is not played.
#pragma once

#include "sys/clip_refusal.h"

namespace parlando::sys {

struct ClipRefusalRecord {
    ClipRefusal reason = ClipRefusal::None;
    uint32_t detail = 0;
};

// The first reason given since the last call, and forgets it.
ClipRefusalRecord takeClipRefusal();

}  // namespace parlando::sys
