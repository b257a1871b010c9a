// The stream decoder's callback types (size_t counts, a void* data source, a long position)
// are wider on the desktop than on the handheld, so each callback is a thin adapter that
// passes the same values on to the file wrappers or the pack stream.
#include "playback/ogg/ogg_stream_io.h"

#include "playback/pack_stream.h"

namespace parlando {
namespace {

FileHandle looseFile(void* source) { return *static_cast<FileHandle*>(source); }
PackStream* packStream(void* source) { return static_cast<PackStream*>(source); }

// The decoder hands over no buffer when its own could not grow; reading nothing makes it
// give up on the stream instead of writing through a null pointer.
size_t looseRead(void* buffer, size_t elementSize, size_t elementCount, void* source) {
    if (buffer == nullptr) return 0;
    return fileRead(buffer, uint32_t(elementSize), uint32_t(elementCount), looseFile(source));
}

int looseSeek(void* source, ogg_int64_t offset, int whence) { return fileSeek(looseFile(source), offset, whence); }
int looseClose(void* source) { return fileClose(looseFile(source)); }
long looseTell(void* source) { return long(fileTell(looseFile(source))); }

size_t packStreamRead(void* buffer, size_t elementSize, size_t elementCount, void* source) {
    if (buffer == nullptr) return 0;
    return packRead(buffer, uint32_t(elementSize), uint32_t(elementCount), packStream(source));
}

int packStreamSeek(void* source, ogg_int64_t offset, int whence) { return packSeek(packStream(source), offset, whence); }
long packStreamTell(void* source) { return long(packTell(packStream(source))); }

}  // namespace

const ov_callbacks looseFileCallbacks = {looseRead, looseSeek, looseClose, looseTell};
// No close: the pack file stays open for the next clip.
const ov_callbacks packStreamCallbacks = {packStreamRead, packStreamSeek, nullptr, packStreamTell};

}  // namespace parlando
