/*
 * Serves numbered clips of computed samples through the engine's decoder interface and logs the
 * calls it receives. initProbeDecoder puts the three functions into the caller's record and keeps
 * a pointer to it; open then writes the clip's format there, and decode advances its
 * framesDelivered. The state sits in one object behind one mutex, because threads of the engine
 * and of the test both reach it. setProbeClips has to come before a clip is opened, since open
 * checks the number against its list.
 */
#include "probe_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine_rig {
namespace {

struct ProbeState {
    std::mutex lock;
    std::vector<ProbeClip> clips;
    parlando::ClipDecoder* record = nullptr;
    int open = -1;  // clip number while one is open
    int32_t delivered = 0;
    ProbeLog log;
};

ProbeState& probe() {
    static ProbeState state;
    return state;
}

// "probe:12" gives clip 12. Another name, or a pack source, gives -1, which is logged as "open -1"
// and refused. A number past the list is logged as it stands and refused too, leaving `open`
// unchanged.
int probeOpen(const void* source, int fromPack) {
    std::lock_guard guard(probe().lock);
    const std::string name = fromPack ? "" : static_cast<const char*>(source);
    const int clip = name.rfind("probe:", 0) == 0 ? std::stoi(name.substr(6)) : -1;
    probe().log.events.push_back("open " + std::to_string(clip));
    if (clip < 0 || clip >= int(probe().clips.size())) return 0;
    probe().open = clip;
    probe().delivered = 0;
    probe().record->sampleRate = probe().clips[size_t(clip)].rate;
    probe().record->totalFrames = probe().clips[size_t(clip)].frames;
    probe().record->channels = 2;
    probe().record->blockAlign = 4;
    return 1;
}

int32_t probeDecode(void* frames, int32_t count) {
    std::lock_guard guard(probe().lock);
    // Zeroing the whole buffer first leaves silence behind a short or refused decode.
    std::memset(frames, 0, size_t(count) * 4);
    const int clip = probe().open;
    probe().log.events.push_back("decode " + std::to_string(clip) + " " + std::to_string(count));
    if (clip < 0) {
        ++probe().log.decodesWhileClosed;
        return 0;
    }
    // A clip of 3000 frames asked for 24000 delivers 3000, and 0 on the next call.
    const int32_t left = probe().clips[size_t(clip)].frames - probe().delivered;
    const int32_t delivered = std::min(count, left);
    const std::vector<int16_t> samples = probeFrames(clip, probe().delivered, delivered);
    if (!samples.empty()) std::memcpy(frames, samples.data(), samples.size() * 2);
    probe().delivered += delivered;
    probe().record->framesDelivered += delivered;
    return delivered;
}

void probeClose() {
    std::lock_guard guard(probe().lock);
    probe().log.events.push_back("close " + std::to_string(probe().open));
    probe().open = -1;
}

}  // namespace

void setProbeClips(std::vector<ProbeClip> clips) {
    std::lock_guard guard(probe().lock);
    probe().clips = std::move(clips);
    probe().open = -1;
    probe().log = {};
}

int initProbeDecoder(parlando::ClipDecoder* decoder) {
    std::lock_guard guard(probe().lock);
    std::memset(decoder, 0, sizeof *decoder);
    decoder->open = probeOpen;
    decoder->decode = probeDecode;
    decoder->close = probeClose;
    probe().record = decoder;
    return 1;
}

// The left sample steps by 3 per frame and wraps at 16 bits; the right one depends on the clip and
// changes every 4096 frames, which tells the wraps apart. Clip 1, frame 4096 gives 12289 and 4101.
std::vector<int16_t> probeFrames(int clip, int32_t first, int32_t count) {
    std::vector<int16_t> samples(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t frame = first + i;
        samples[2 * size_t(i)] = int16_t(uint16_t(frame * 3 + 1));
        samples[2 * size_t(i) + 1] = int16_t(uint16_t(clip * 4099 + frame / 4096 + 1));
    }
    return samples;
}

ProbeLog probeLog() {
    std::lock_guard guard(probe().lock);
    return probe().log;
}

void noteProbeEvent(const std::string& event) {
    std::lock_guard guard(probe().lock);
    probe().log.events.push_back(event);
}

}  // namespace engine_rig
