// PCM WAVE clips with the canonical 44-byte header, 16-bit samples, mono or stereo.
#include <cstdint>
#include <cstring>

#include "core/little_endian.h"
#include "playback/decoder_table.h"
#include "playback/pcm_frames.h"
#include "playback/wav_format.h"
#include "sys/clip_refusal.h"
#include "sys/firmware.h"

namespace parlando {
namespace {

constexpr uint32_t HeaderBytes = 44;
constexpr uint32_t MinimumPackClipBytes = 2048;
constexpr uint32_t CanonicalFmtBytes = 16;
constexpr uint32_t BitsPerSampleAt = 34;
constexpr uint32_t DataChunkAt = 36;

using sys::ClipRefusal;
using sys::refused;

struct WavState {
    int fromPack;
    FileHandle file;
    uint32_t clipSize;    // pack mode
    uint32_t framesLeft;  // of the data chunk, as far as the clip holds it
    ClipDecoder* record;
};

WavState wav;

// Only 16-bit samples map onto the output frames, so the block alignment must be 2 per channel.
bool headerAcceptable(const uint8_t* header) {
    const WavFormat format = readWavFormat(header);
    if (!startsRiffWaveFmt(header)) return refused(ClipRefusal::NotRiffWave);
    if (wavFmtBytes(header) != CanonicalFmtBytes) return refused(ClipRefusal::FmtNotCanonical, wavFmtBytes(header));
    if (format.channels != 1 && format.channels != 2) return refused(ClipRefusal::ChannelCount, format.channels);
    if (format.blockAlign != 2 * format.channels)
        return refused(ClipRefusal::SampleWidth, readU16(header + BitsPerSampleAt));
    if (std::memcmp(header + DataChunkAt, "data", 4) != 0)
        return refused(ClipRefusal::ChunkBeforeData, readU32(header + DataChunkAt));
    return true;
}

// The bytes behind the header, the file's or the pack entry's; false when a loose file's end
// cannot be found or its samples not found again.
bool bytesAfterHeader(uint32_t& bytes) {
    if (wav.fromPack) {
        bytes = wav.clipSize - HeaderBytes;
        return true;
    }
    if (fileSeek(wav.file, 0, sys::SeekEnd) != 0) return refused(ClipRefusal::LengthUnknown);
    const int64_t after = fileTell(wav.file) - int64_t(HeaderBytes);
    if (fileSeek(wav.file, HeaderBytes, sys::SeekSet) != 0 || after < 0) return refused(ClipRefusal::LengthUnknown);
    bytes = after > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(after);
    return true;
}

// Exactly the data chunk's frames are played, never the chunks behind it, so what is heard and the
// voice's length agree. A header written to a pipe holds a placeholder data size (0xFFFFFFFF,
// 0x7FFFF000) that only the clip's own length corrects; a size of 0 is taken at its word.
void fillRecord(ClipDecoder* record, const uint8_t* header, uint32_t available) {
    setClipFormat(record, readWavFormat(header));
    record->framesDelivered = 0;
    const uint32_t declared = readU32(header + DataChunkAt + 4);
    const uint32_t dataBytes = declared < available ? declared : available;
    wav.framesLeft = dataBytes / record->blockAlign;
    record->totalFrames = int32_t(wav.framesLeft);
}

bool readHeader(uint8_t* header) {
    return fileRead(header, HeaderBytes, 1, wav.file) == 1 || refused(ClipRefusal::HeaderCut);
}

int failOpen() {
    if (!wav.fromPack) fileClose(wav.file);
    wav.file = 0;
    return 0;
}

int wavOpen(const void* source, int fromPack) {
    wav.fromPack = fromPack;
    if (fromPack) {
        const auto* clip = static_cast<const ClipSource*>(source);
        if (clip->size < MinimumPackClipBytes) return refused(ClipRefusal::ClipTooShort, clip->size);
        wav.file = clip->file;
        wav.clipSize = clip->size;
    } else {
        wav.file = fileOpen(static_cast<const char*>(source), sys::IoReadOnly);
        if (wav.file == 0) return refused(ClipRefusal::FileNotOpened);
    }
    uint8_t header[HeaderBytes];
    uint32_t available = 0;
    if (!readHeader(header) || !headerAcceptable(header) || !bytesAfterHeader(available)) return failOpen();
    fillRecord(wav.record, header, available);
    return 1;
}

int32_t wavDecode(void* frames, int32_t frameCount) {
    if (frameCount <= 0) return 0;
    if (wav.file == 0) {
        silenceFrom(frames, 0, frameCount);
        return 0;
    }
    const uint16_t blockAlign = wav.record->blockAlign;
    const uint32_t wanted = uint32_t(frameCount) < wav.framesLeft ? uint32_t(frameCount) : wav.framesLeft;
    const uint16_t channels = wav.record->channels;
    void* destination = sampleDestination(frames, frameCount, channels);
    const int32_t got = wanted == 0 ? 0 : int32_t(fileRead(destination, blockAlign, wanted, wav.file));
    wav.framesLeft -= uint32_t(got);
    if (channels == 1) spreadMonoToStereo(frames, frameCount, got);
    silenceFrom(frames, got, frameCount);
    wav.record->framesDelivered += got;
    return got;
}

void wavClose() {
    if (wav.file != 0 && !wav.fromPack) fileClose(wav.file);
    wav.file = 0;
}

}  // namespace

int initWavDecoder(ClipDecoder* decoder) {
    std::memset(decoder, 0, sizeof *decoder);
    decoder->open = wavOpen;
    decoder->decode = wavDecode;
    decoder->close = wavClose;
    wav.record = decoder;
    return 1;
}

}  // namespace parlando
