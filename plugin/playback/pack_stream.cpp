/*
 * Turns clip-relative positions into places in the pack file by adding `offset`; `position`
 * advances by the whole elements a read delivered, or moves to a seek's target once the file has
 * got there.
 */
#include "playback/pack_stream.h"

#include "sys/firmware.h"

namespace parlando {

uint32_t packRead(void* buffer, uint32_t elementSize, uint32_t elementCount, PackStream* stream) {
    if (elementSize == 0 || stream->position >= stream->size) return 0;
    // With 10 bytes left and elements of 4, 2 fit; the last 2 bytes are not read.
    const uint32_t fitting = (stream->size - stream->position) / elementSize;
    const uint32_t wanted = elementCount < fitting ? elementCount : fitting;
    const uint32_t got = fileRead(buffer, elementSize, wanted, stream->file);
    stream->position += got * elementSize;
    if (got < elementCount) fileSeek(stream->file, int64_t(stream->offset) + stream->position, sys::SeekSet);
    return got;
}

int packSeek(PackStream* stream, int64_t offset, int whence) {
    int64_t base;
    switch (whence) {
        case sys::SeekSet: base = 0; break;
        case sys::SeekCurrent: base = stream->position; break;
        case sys::SeekEnd: base = stream->size; break;
        default: return -1;
    }
    // Bounds checked against the offset itself, so no sum can overflow.
    if (offset < -base || offset > int64_t(stream->size) - base) return -1;
    // The check leaves 0 to `size`, so the cast loses nothing: size 100, SeekEnd and -30 give 70.
    const auto position = uint32_t(base + offset);
    if (fileSeek(stream->file, int64_t(stream->offset) + position, sys::SeekSet) != 0) return -1;
    stream->position = position;
    return 0;
}

}  // namespace parlando
