/*
 * Judges a clip by opening it with the plug-in's own decoder, then trying its sample rate on the
 * audio channel and checking its length. Pack clips and loose files share judgeOpen and differ in
 * the source they hand it: a ClipSource with fromPack 1, or a path with 0. An empty reason marks a
 * clip as playable.
 */
#include "clip_judge.h"

#include "core/file_io.h"
#include "playback/engine_state.h"
#include "refusal_text.h"
#include "sys/desktop/clip_refusal.h"
#include "sys/firmware.h"

namespace clipcheck {
namespace {

constexpr int ChannelOutputs = 2;

// The channel is reserved as readThread reserves it and given back at once.
bool channelTakes(uint32_t rate) {
    if (sceAudioSRCChReserve(parlando::BlockFrames, int(rate), ChannelOutputs) < 0) return false;
    sceAudioSRCChRelease();
    return true;
}

Verdict judgeOpen(const parlando::DecoderTableRow& format, const void* source, int fromPack,
                  const std::string& fileName) {
    parlando::ClipDecoder decoder{};
    format.init(&decoder);
    // Drops a refusal left by an earlier clip, so the one taken after a failed open belongs to
    // this clip.
    parlando::sys::takeClipRefusal();
    Verdict verdict;
    if (decoder.open(source, fromPack) != 1) {
        const RefusalText text = describeRefusal(format.name, parlando::sys::takeClipRefusal(), fileName);
        verdict.reason = text.reason;
        verdict.message = text.message;
        return verdict;
    }
    parlando::sys::takeClipRefusal();
    verdict.sampleRate = decoder.sampleRate;
    verdict.channels = decoder.channels;
    verdict.totalFrames = decoder.totalFrames;
    decoder.close();
    RefusalText text;
    // Rate 0 never reaches the channel. A clip with both a refused rate and no frames is reported
    // for its rate alone.
    if (decoder.sampleRate == 0 || !channelTakes(decoder.sampleRate))
        text = describeRate(format.name, decoder.sampleRate, fileName);
    else if (decoder.totalFrames <= 0)
        text = describeLength(format.name, decoder.totalFrames, fileName);
    verdict.reason = text.reason;
    verdict.message = text.message;
    // The text stays empty when neither check objected.
    verdict.playable = text.reason.empty();
    return verdict;
}

}  // namespace

Verdict judgePackClip(const parlando::DecoderTableRow& format, int32_t packFile, uint32_t offset, uint32_t size,
                      const std::string& fileName) {
    if (parlando::fileSeek(packFile, offset, parlando::sys::SeekSet) != 0) {
        const RefusalText text = describeUnseekable(offset);
        return {false, text.reason, text.message};
    }
    // A local is enough here, since judgeOpen closes an opened decoder before it returns.
    const parlando::ClipSource source{packFile, offset, size};
    return judgeOpen(format, &source, 1, fileName);
}

Verdict judgeLooseClip(const parlando::DecoderTableRow& format, const std::string& path, const std::string& fileName) {
    return judgeOpen(format, path.c_str(), 0, fileName);
}

}  // namespace clipcheck
