// Ogg Vorbis clips, decoded by Tremor: mono or stereo, any rate, from the pack or a loose file.
#include <cstring>

#include "playback/decoder_table.h"
#include "playback/ogg/ogg_last_page.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "playback/ogg/ogg_stream_io.h"
#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_walk.h"
#include "playback/pack_stream.h"
#include "playback/pcm_frames.h"
#include "sys/clip_refusal.h"
#include "sys/firmware.h"

namespace parlando {
namespace {

constexpr uint16_t VorbisFormatTag = 0x99;
constexpr uint16_t MaxChannels = 2;

struct OggState {
    PackStream pack;        // data source in pack mode
    FileHandle looseFile;   // data source in loose-file mode; Tremor's close callback closes it
    OggVorbis_File stream;  // all zero while cleared: ov_clear then does nothing
    ClipDecoder* record;
};

OggState ogg;

void fillFormat(ClipDecoder* record, const vorbis_info* info) {
    record->formatTag = VorbisFormatTag;
    record->channels = uint16_t(info->channels);
    record->sampleRate = uint32_t(info->rate);
    record->blockAlign = uint16_t(2 * record->channels);
    record->byteRate = uint32_t(record->blockAlign) * record->sampleRate;
}

// An unseekable stream has no known length; its error code must not pass for one.
int32_t totalFrames(OggVorbis_File* stream) {
    const ogg_int64_t total = ov_pcm_total(stream, -1);
    return total < 0 ? -1 : int32_t(uint32_t(uint64_t(total)));
}

// Tremor does not survive running out of heap or stack while it opens or decodes a stream, so
// a stream too large for either must be refused before Tremor allocates for it. The header pages
// are read through the clip's own callbacks and the clip is put back at its start for Tremor.
// A chained clip is refused too: Tremor would keep each further stream's headers on its heap.
bool headersFit(void* dataSource, const ov_callbacks& callbacks) {
    static uint8_t page[VorbisFirstPageBytes];
    VorbisFirstPage first{};
    const size_t got = callbacks.read_func(page, 1, sizeof page, dataSource);
    const bool fits =
        (readVorbisFirstPage(page, uint32_t(got), &first) || sys::refused(sys::ClipRefusal::NotVorbisStart)) &&
        isPlayableVorbisStream(first) &&
        (areVorbisHeadersBounded(callbacks.read_func, dataSource, first, OggOpenBounds) ||
         sys::refused(sys::ClipRefusal::HeadersMalformed));
    return callbacks.seek_func(dataSource, 0, sys::SeekSet) == 0 && fits &&
           isLastPageOfStream(callbacks, dataSource, first.serial);
}

bool streamOpened(void* dataSource, const ov_callbacks& callbacks) {
    const int result = ov_open_callbacks(dataSource, &ogg.stream, nullptr, 0, callbacks);
    return result == 0 || sys::refused(sys::ClipRefusal::StreamDecoderRefused, uint32_t(result));
}

int oggOpen(const void* source, int fromPack) {
    void* dataSource;
    const ov_callbacks* callbacks;
    if (fromPack) {
        const auto* clip = static_cast<const ClipSource*>(source);
        ogg.pack = {clip->file, clip->offset, clip->size, 0};
        dataSource = &ogg.pack;
        callbacks = &packStreamCallbacks;
    } else {
        ogg.looseFile = fileOpen(static_cast<const char*>(source), sys::IoReadOnly);
        if (ogg.looseFile == 0) return sys::refused(sys::ClipRefusal::FileNotOpened);
        dataSource = &ogg.looseFile;
        callbacks = &looseFileCallbacks;
    }
    if (!headersFit(dataSource, *callbacks) || !streamOpened(dataSource, *callbacks)) {
        if (!fromPack) fileClose(ogg.looseFile);
        return 0;
    }
    fillFormat(ogg.record, ov_info(&ogg.stream, -1));
    if (ogg.record->channels > MaxChannels) {
        ov_clear(&ogg.stream);
        return sys::refused(sys::ClipRefusal::ChannelCount, ogg.record->channels);
    }
    ogg.record->framesDelivered = 0;
    ogg.record->totalFrames = totalFrames(&ogg.stream);
    return 1;
}

// One frame per ov_read call. A hole or another error ends this call's share early.
int32_t oggDecode(void* frames, int32_t frameCount) {
    if (frameCount <= 0) return 0;
    const uint16_t channels = ogg.record->channels;
    const int blockAlign = ogg.record->blockAlign;
    auto* destination = static_cast<char*>(sampleDestination(frames, frameCount, channels));
    int32_t got = 0;
    while (got < frameCount) {
        const long bytes = ov_read(&ogg.stream, destination + got * blockAlign, blockAlign, nullptr);
        if (bytes <= 0) break;
        got += int32_t(bytes / blockAlign);
    }
    if (channels == 1) spreadMonoToStereo(frames, frameCount, got);
    silenceFrom(frames, got, frameCount);
    ogg.record->framesDelivered += got;
    return got;
}

void oggClose() { ov_clear(&ogg.stream); }

}  // namespace

int initOggDecoder(ClipDecoder* decoder) {
    std::memset(decoder, 0, sizeof *decoder);
    decoder->open = oggOpen;
    decoder->decode = oggDecode;
    decoder->close = oggClose;
    ogg.record = decoder;
    return 1;
}

}  // namespace parlando
