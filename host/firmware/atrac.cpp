// sceAtrac3plus: sceAtracSetDataAndGetID, sceAtracGetStreamDataInfo, sceAtracAddStreamData,
// sceAtracDecodeData, sceAtracReleaseAtracID, decoding with FFmpeg's ATRAC3 and ATRAC3plus.
//
// Behaviour kept from the handheld:
// - Four ids: 0-1 for ATRAC3plus, 2-3 for ATRAC3; the lowest free id of the clip's codec is
//   taken, a released one is reused. None free: 0x80630003. Unknown or free id: 0x80630005.
// - sceAtracSetDataAndGetID(buf, size) takes size as what was read and as the buffer's size.
//   A buffer that holds the whole data chunk is played from memory (remaining frames -1).
//   Otherwise the buffer becomes the stream's ring: the whole frames after the data offset
//   are its first lap, the partial frame behind them moves to the buffer's start, and every
//   later lap holds whole frames from the buffer's start. Fewer than 2 frames: 0x80630011.
// - The frames before firstValidSample are decoded and dropped at setup; the first is always
//   decoded then, so the partial frame's move never overwrites a frame still to be played.
// - sceAtracGetStreamDataInfo: the ring position after the buffered data, the free space from
//   there to the next unplayed byte or the ring's end, capped at the bytes left in the file,
//   and the file offset of the next byte wanted. All in memory, or the whole file buffered:
//   buffer start, 0, 0.
// - sceAtracAddStreamData: all in memory 0x80630009; more than is writable 0x80630018.
// - sceAtracDecodeData: one codec frame a call, interleaved stereo 16-bit for mono and stereo
//   alike; the first call gives frame - (firstValidSample mod frame), the last the rest up to
//   the end, with end 1. Then 0x80630024 with samples 0 and end 1. Less than a frame buffered:
//   0x80630023 with end 0. A frame the codec rejects: 0x80630002. An odd output address:
//   0x80630014; a null one decodes and drops the frame. On an error remainingFrames is left.
//   remainingFrames: whole frames buffered, -1 all in memory, -2 the rest of the file buffered.
#include "firmware/atrac.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "firmware/atrac_codec.h"
#include "firmware/atrac_track.h"
#include "firmware/faults.h"
#include "sys/firmware.h"

namespace standin {
namespace {

struct AtracContext {
    AtracTrack track;
    AtracCodecDecoder codec;
    uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    bool allInMemory = false;
    uint64_t dataEnd = 0;
    uint64_t lapEnd = 0;     // file offset where the first lap of the ring ends
    uint32_t ringBytes = 0;  // whole frames of every later lap, from the buffer's start
    uint64_t played = 0;     // file offset of the next frame to decode
    uint64_t filled = 0;     // file offset of the next byte the buffer lacks
    uint32_t nextFrame = 0;  // index of the frame at `played`
    bool pending = false;    // the frame before nextFrame is decoded but not yet handed out
    bool ended = false;
    std::vector<int16_t> pcm;  // the last decoded frame, stereo
};

struct AtracState {
    std::mutex lock;
    std::array<std::unique_ptr<AtracContext>, AtracIdCount> contexts;
};

AtracState& atrac() {
    static AtracState state;
    return state;
}

AtracContext* context(int id) {
    if (id < 0 || id >= AtracIdCount) return nullptr;
    return atrac().contexts[size_t(id)].get();
}

int freeId(AtracCodec codec) {
    const int first = codec == AtracCodec::Atrac3plus ? 0 : 2;
    for (int id = first; id < first + 2; ++id)
        if (!atrac().contexts[size_t(id)]) return id;
    return AtracErrorNoFreeId;
}

// Where the byte at a file offset lies in the buffer.
uint32_t ringPosition(const AtracContext& at, uint64_t fileOffset) {
    if (at.allInMemory || fileOffset < at.lapEnd) return uint32_t(fileOffset);
    return uint32_t((fileOffset - at.lapEnd) % at.ringBytes);
}

uint32_t writableBytes(const AtracContext& at) {
    if (at.allInMemory || at.filled == at.dataEnd) return 0;
    uint32_t room;
    if (at.played < at.lapEnd) {
        // The second lap fills the buffer's start up to the first lap's unplayed frames.
        const auto write = uint32_t(at.filled - at.lapEnd);
        room = std::max(std::min<uint32_t>(at.ringBytes, uint32_t(at.played)), write) - write;
    } else {
        const uint32_t write = ringPosition(at, at.filled);
        const uint32_t read = ringPosition(at, at.played);
        room = at.filled == at.played || write > read ? at.ringBytes - write : read - write;
    }
    return uint32_t(std::min<uint64_t>(room, at.dataEnd - at.filled));
}

int remainingFrames(const AtracContext& at) {
    if (at.allInMemory) return AtracAllDataInMemory;
    if (at.filled == at.dataEnd) return AtracRestOfStreamBuffered;
    return int((at.filled - at.played) / at.track.frameBytes);
}

bool frameBuffered(const AtracContext& at) {
    return at.nextFrame < at.track.dataFrames && at.filled - at.played >= at.track.frameBytes;
}

bool decodeNextFrame(AtracContext& at) {
    const uint8_t* frame = at.buffer + ringPosition(at, at.played);
    at.played += at.track.frameBytes;
    ++at.nextFrame;
    return at.codec.decodeFrame(frame, at.pcm);
}

// Decodes the frames before the first one that holds a sample to play (at least one), and
// turns the buffer into the ring.
int setUp(AtracContext& at) {
    const uint32_t dropped = std::max<uint32_t>(1, at.track.firstValidSample / at.track.frameSamples);
    at.played = at.track.dataOffset;
    at.filled = at.allInMemory ? at.dataEnd : at.bufferSize;
    if (!at.allInMemory) {
        const uint32_t frames = (at.bufferSize - at.track.dataOffset) / at.track.frameBytes;
        if (frames < 2 || frames <= dropped) return AtracErrorSizeTooSmall;
        at.ringBytes = frames * at.track.frameBytes;
        at.lapEnd = at.track.dataOffset + uint64_t(at.ringBytes);
    }
    for (uint32_t i = 0; i < dropped; ++i)
        if (!decodeNextFrame(at)) return AtracErrorBadFrame;
    at.pending = uint64_t(at.nextFrame) * at.track.frameSamples > at.track.firstValidSample;
    if (!at.allInMemory) std::memmove(at.buffer, at.buffer + at.lapEnd, size_t(at.bufferSize - at.lapEnd));
    return 0;
}

int setData(uint8_t* buffer, uint32_t size) {
    auto at = std::make_unique<AtracContext>();
    if (const int error = parseAtracTrack(buffer, size, at->track)) return error;
    if (at->track.frameBytes > size) return AtracErrorBadCodecParams;
    const int id = freeId(at->track.codec);
    if (id < 0) return id;
    at->buffer = buffer;
    at->bufferSize = size;
    at->dataEnd = uint64_t(at->track.dataOffset) + at->track.dataSize;
    at->allInMemory = size >= at->dataEnd;
    if (!at->codec.open(at->track)) return AtracErrorLowLevel;
    if (const int error = setUp(*at)) return error;
    atrac().contexts[size_t(id)] = std::move(at);
    return id;
}

// Hands out the part of the last decoded frame that lies between the first valid sample and
// the end.
void deliver(AtracContext& at, uint16_t* out, int* samples, int* end) {
    const uint64_t frameStart = uint64_t(at.nextFrame - 1) * at.track.frameSamples;
    const uint64_t first = std::max<uint64_t>(frameStart, at.track.firstValidSample);
    const uint64_t last = std::min<uint64_t>(frameStart + at.track.frameSamples, at.track.endSample);
    const uint32_t count = last > first ? uint32_t(last - first) : 0;
    if (out != nullptr && count > 0)
        std::memcpy(out, at.pcm.data() + 2 * (first - frameStart), size_t(count) * 4);
    at.ended = last >= at.track.endSample;
    *samples = int(count);
    *end = at.ended ? 1 : 0;
}

int decode(AtracContext& at, uint16_t* out, int* samples, int* end, int* remaining) {
    if (at.ended) {
        *samples = 0;
        *end = 1;
        return AtracErrorAllDataDecoded;
    }
    if (at.pending) {
        at.pending = false;
    } else if (!frameBuffered(at)) {
        *samples = 0;
        *end = 0;
        return AtracErrorNotEnoughData;
    } else if (!decodeNextFrame(at)) {
        *samples = 0;
        *end = 0;
        return AtracErrorBadFrame;
    }
    deliver(at, out, samples, end);
    *remaining = remainingFrames(at);
    return 0;
}

}  // namespace

void resetAtrac() {
    std::lock_guard guard(atrac().lock);
    for (auto& slot : atrac().contexts) slot.reset();
}

int atracIdsInUse() {
    std::lock_guard guard(atrac().lock);
    return int(std::count_if(atrac().contexts.begin(), atrac().contexts.end(), [](const auto& slot) { return bool(slot); }));
}

}  // namespace standin

using namespace standin;

extern "C" int sceAtracSetDataAndGetID(void* buffer, SceSize bufferSize) {
    std::lock_guard guard(atrac().lock);
    if (shouldFail(FaultCall::AtracSetData)) return AtracErrorNoFreeId;
    return setData(static_cast<uint8_t*>(buffer), bufferSize);
}

extern "C" int sceAtracGetStreamDataInfo(int atracId, uint8_t** writePointer, uint32_t* writable,
                                         uint32_t* readOffset) {
    std::lock_guard guard(atrac().lock);
    const AtracContext* at = context(atracId);
    if (at == nullptr) return AtracErrorBadId;
    if (shouldFail(FaultCall::AtracGetStreamInfo)) return AtracErrorLowLevel;
    const bool streaming = !at->allInMemory && at->filled < at->dataEnd;
    *writePointer = at->buffer + (streaming ? ringPosition(*at, at->filled) : 0);
    *writable = writableBytes(*at);
    *readOffset = streaming ? uint32_t(at->filled) : 0;
    return 0;
}

extern "C" int sceAtracAddStreamData(int atracId, uint32_t bytesAdded) {
    std::lock_guard guard(atrac().lock);
    AtracContext* at = context(atracId);
    if (at == nullptr) return AtracErrorBadId;
    if (shouldFail(FaultCall::AtracAddStream)) return AtracErrorAddTooMuch;
    if (at->allInMemory) return AtracErrorAllDataLoaded;
    if (bytesAdded > writableBytes(*at)) return AtracErrorAddTooMuch;
    at->filled += bytesAdded;
    return 0;
}

extern "C" int sceAtracDecodeData(int atracId, uint16_t* frames, int* frameCount, int* end, int* remainingFrames) {
    std::lock_guard guard(atrac().lock);
    AtracContext* at = context(atracId);
    if (at == nullptr) return AtracErrorBadId;
    if (reinterpret_cast<uintptr_t>(frames) & 1) return AtracErrorOddOutput;
    if (shouldFail(FaultCall::AtracDecode)) return AtracErrorBadFrame;
    return decode(*at, frames, frameCount, end, remainingFrames);
}

extern "C" int sceAtracReleaseAtracID(int atracId) {
    std::lock_guard guard(atrac().lock);
    if (context(atracId) == nullptr) return AtracErrorBadId;
    atrac().contexts[size_t(atracId)].reset();
    return 0;
}
