// ATRAC3 and ATRAC3plus clips in RIFF WAVE, decoded by the firmware's ATRAC library. The
// decoder checks the container, hands the clip's start to the library and feeds it the rest
// as the library asks, then cuts the library's frames to whatever amounts the engine wants.
#include <cstring>

#include "core/little_endian.h"
#include "playback/decoder_table.h"
#include "playback/pcm_frames.h"
#include "playback/wav_format.h"
#include "sys/clip_refusal.h"
#include "sys/firmware.h"

namespace parlando {
namespace {

constexpr uint32_t HeaderBufferBytes = 8192;
constexpr uint32_t MinimumClipBytes = 2048;
constexpr int32_t DecodeBufferFrames = 2048;  // one ATRAC3plus frame; ATRAC3 frames give 1024
constexpr uint32_t MinimumFmtBytes = 16;
constexpr uint16_t FormatAtrac3 = 0x0270;
constexpr uint16_t FormatExtensible = 0xFFFE;  // ATRAC3plus
constexpr uint16_t MaximumChannels = 2;
constexpr uint16_t MaximumBlockAlign = 2048;
constexpr int32_t NoAtracId = -1;

struct At3State {
    int fromPack;
    FileHandle file;
    uint32_t clipSize;       // pack mode
    uint32_t clipBytesRead;  // pack mode
    uint32_t headerBytes;
    int32_t atracId;
    int32_t bufferedFrames;
    int32_t readIndex;
    int endFlag;
    int remainingFrames;
    ClipDecoder* record;
};

At3State at3 = {0, 0, 0, 0, 0, NoAtracId, 0, 0, 0, 0, nullptr};

// From open on, the firmware's stream buffer: nothing else writes to it until the id is released.
alignas(64) uint8_t headerBuffer[HeaderBufferBytes];
alignas(64) uint16_t decodeBuffer[DecodeBufferFrames * 2];


using sys::ClipRefusal;
using sys::refused;

// The format fields are copied before the checks that follow them.
bool formatAcceptable(const uint8_t* header, uint32_t fmtSize, ClipDecoder* record) {
    if (!startsRiffWaveFmt(header)) return refused(ClipRefusal::NotRiffWave);
    if (fmtSize < MinimumFmtBytes) return refused(ClipRefusal::FmtTooShort, fmtSize);
    setClipFormat(record, readWavFormat(header));
    if (record->formatTag != FormatAtrac3 && record->formatTag != FormatExtensible)
        return refused(ClipRefusal::NotAtracFormat, record->formatTag);
    if (record->channels > MaximumChannels) return refused(ClipRefusal::ChannelCount, record->channels);
    if (record->blockAlign > MaximumBlockAlign) return refused(ClipRefusal::BlockAlignTooLarge, record->blockAlign);
    return true;
}

bool chunksPastHeader() { return refused(ClipRefusal::ChunksPastHeader); }

// Walks the chunks behind "fmt " to "data", taking the length from "fact" on the way. Every
// chunk header must lie within the RIFF size and within the bytes read, so a clip whose
// chunks before "data" reach past the header buffer is refused. Offsets stay below 2^15, so
// nothing wraps.
bool lengthKnown(const uint8_t* header, uint32_t bytes, uint32_t fmtSize, ClipDecoder* record) {
    const uint32_t riffSize = readU32(header + RiffSizeAt);
    if (fmtSize > bytes) return chunksPastHeader();
    uint32_t at = WavFmtFieldsAt + fmtSize;
    if (riffSize < at) return chunksPastHeader();
    record->totalFrames = -1;
    if (riffSize < at + 8 || at + 8 > bytes) return chunksPastHeader();
    if (std::memcmp(header + at, "data", 4) == 0) return refused(ClipRefusal::NoFactBeforeData);
    for (;;) {
        const uint32_t size = readU32(header + at + 4);
        if (std::memcmp(header + at, "fact", 4) == 0 && size >= 4 && riffSize >= at + 12 && at + 12 <= bytes)
            record->totalFrames = int32_t(readU32(header + at + 8));
        if (size > bytes) return chunksPastHeader();
        const uint32_t next = at + 8 + size;
        if (riffSize < next + 8 || next + 8 > bytes) return chunksPastHeader();
        if (std::memcmp(header + next, "data", 4) == 0) {
            if (record->totalFrames == -1) return refused(ClipRefusal::NoFactBeforeData);
            return readU32(header + next + 4) <= riffSize - next || chunksPastHeader();
        }
        at = next;
    }
}

int failOpen() {
    if (!at3.fromPack) fileClose(at3.file);
    at3.file = 0;
    return 0;
}

int at3Open(const void* source, int fromPack) {
    at3.fromPack = fromPack;
    at3.file = 0;
    uint32_t readSize = HeaderBufferBytes;
    if (fromPack) {
        const auto* clip = static_cast<const ClipSource*>(source);
        at3.file = clip->file;
        at3.clipSize = clip->size;
        if (clip->size < HeaderBufferBytes) readSize = clip->size;
    } else {
        at3.file = fileOpen(static_cast<const char*>(source), sys::IoReadOnly);
    }
    if (at3.file == 0) return refused(ClipRefusal::FileNotOpened);
    at3.headerBytes = fileRead(headerBuffer, 1, readSize, at3.file);
    at3.clipBytesRead = at3.headerBytes;
    if (at3.headerBytes < MinimumClipBytes) {
        refused(ClipRefusal::ClipTooShort, at3.headerBytes);
        return failOpen();
    }
    ClipDecoder* record = at3.record;
    const uint32_t fmtSize = wavFmtBytes(headerBuffer);
    if (!formatAcceptable(headerBuffer, fmtSize, record) || !lengthKnown(headerBuffer, at3.headerBytes, fmtSize, record))
        return failOpen();
    record->framesDelivered = 0;
    at3.bufferedFrames = 0;
    at3.readIndex = 0;
    at3.remainingFrames = 1;
    at3.atracId = sceAtracSetDataAndGetID(headerBuffer, at3.headerBytes);
    if (at3.atracId < 0) {
        refused(ClipRefusal::AtracLibraryRefused, uint32_t(at3.atracId));
        return failOpen();
    }
    at3.endFlag = 0;
    return 1;
}

// Reads what the firmware asks for from where the last read stopped, never past a pack
// clip's end; whatever does not arrive is handed over as zero bytes.
bool feedStream(uint8_t* writePointer, uint32_t writable) {
    uint32_t wanted = writable;
    if (at3.fromPack && wanted > at3.clipSize - at3.clipBytesRead) wanted = at3.clipSize - at3.clipBytesRead;
    const uint32_t got = wanted > 0 ? fileRead(writePointer, 1, wanted, at3.file) : 0;
    at3.clipBytesRead += got;
    if (got < writable) std::memset(writePointer + got, 0, writable - got);
    return sceAtracAddStreamData(at3.atracId, writable) >= 0;
}

// One more codec frame into the decode buffer; a firmware error ends the clip.
bool decodeNextFrame() {
    uint8_t* writePointer = nullptr;
    uint32_t writable = 0;
    uint32_t readOffset = 0;
    int frames = 0;
    int end = 0;
    int remaining = at3.remainingFrames;
    const bool decoded = sceAtracGetStreamDataInfo(at3.atracId, &writePointer, &writable, &readOffset) >= 0 &&
                         (writable == 0 || at3.remainingFrames < 0 || feedStream(writePointer, writable)) &&
                         sceAtracDecodeData(at3.atracId, decodeBuffer, &frames, &end, &remaining) >= 0;
    if (!decoded) {
        at3.endFlag = 1;
        return false;
    }
    at3.bufferedFrames = frames < 0 ? 0 : frames > DecodeBufferFrames ? DecodeBufferFrames : frames;
    at3.readIndex = 0;
    at3.endFlag = end;
    at3.remainingFrames = remaining;
    return true;
}

int32_t takeBuffered(uint8_t* frames, int32_t from, int32_t frameCount) {
    int32_t count = frameCount - from;
    if (count > at3.bufferedFrames) count = at3.bufferedFrames;
    std::memcpy(frames + uint32_t(from) * PcmFrameBytes, decodeBuffer + uint32_t(at3.readIndex) * 2,
                uint32_t(count) * PcmFrameBytes);
    at3.readIndex += count;
    at3.bufferedFrames -= count;
    return count;
}

int32_t at3Decode(void* frames, int32_t frameCount) {
    if (frameCount <= 0) return 0;
    auto* out = static_cast<uint8_t*>(frames);
    int32_t delivered = 0;
    if (at3.atracId >= 0) {
        for (;;) {
            delivered += takeBuffered(out, delivered, frameCount);
            if (delivered == frameCount || at3.endFlag || !decodeNextFrame()) break;
        }
    }
    silenceFrom(frames, delivered, frameCount);
    at3.record->framesDelivered += delivered;
    return delivered;
}

void at3Close() {
    if (at3.file != 0 && !at3.fromPack) fileClose(at3.file);
    at3.file = 0;
    if (at3.atracId >= 0) {
        sceAtracReleaseAtracID(at3.atracId);
        at3.atracId = NoAtracId;
    }
    at3.bufferedFrames = 0;
}

}  // namespace

int initAt3Decoder(ClipDecoder* decoder) {
    std::memset(decoder, 0, sizeof *decoder);
    decoder->open = at3Open;
    decoder->decode = at3Decode;
    decoder->close = at3Close;
    at3.record = decoder;
    return 1;
}

}  // namespace parlando
