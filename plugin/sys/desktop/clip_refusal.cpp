// Desktop: the first reason an open gives is the one nearest the fault; the routines it returns
// through may report a vaguer one after it.
#include "sys/clip_refusal.h"

#include <mutex>

#include "sys/desktop/clip_refusal.h"

namespace parlando::sys {
namespace {

std::mutex guard;
ClipRefusalRecord first;

}  // namespace

void refuseClip(ClipRefusal reason, uint32_t detail) {
    const std::lock_guard lock(guard);
    if (first.reason == ClipRefusal::None) first = {reason, detail};
}

ClipRefusalRecord takeClipRefusal() {
    const std::lock_guard lock(guard);
    const ClipRefusalRecord taken = first;
    first = {};
    return taken;
}

}  // namespace parlando::sys
