/*
 * Counts requests by chaining function pointers: watchedInit takes the place of the template's
 * init routine and, once the wrapped routine has run, puts watchedOpen in place of the decoder's
 * open. The counters are changed and read under one lock.
 */
#include "game/clip_watch.h"

#include <mutex>

#include "game/voice_request.h"

namespace game {
namespace {

using parlando::ClipDecoder;
using parlando::DecoderInit;

// readThread's calls write, the game's thread reads.
std::mutex watchLock;
ClipCounts counts{};
DecoderInit formatInit = nullptr;
ClipDecoder* watchedDecoder = nullptr;
int (*formatOpen)(const void* source, int fromPack) = nullptr;

int watchedOpen(const void* source, int fromPack) {
    const int opened = formatOpen(source, fromPack);
    const std::lock_guard<std::mutex> lock(watchLock);
    if (opened != 0 && watchedDecoder->sampleRate != 0)
        ++counts.opened;
    else
        ++counts.failed;
    return opened;
}

int watchedInit(ClipDecoder* decoder) {
    const int result = formatInit(decoder);
    const std::lock_guard<std::mutex> lock(watchLock);
    ++counts.taken;
    watchedDecoder = decoder;
    formatOpen = decoder->open;
    decoder->open = watchedOpen;
    return result;
}

}  // namespace

void watchClipRequests() {
    DecoderInit& init = parlando::voiceTemplate.request.init;
    // Wrapping twice would make formatInit point at watchedInit itself, which would then call
    // itself without end.
    if (init == nullptr || init == watchedInit) return;
    formatInit = init;
    init = watchedInit;
}

ClipCounts clipCounts() {
    const std::lock_guard<std::mutex> lock(watchLock);
    return counts;
}

}  // namespace game
