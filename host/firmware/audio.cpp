// sceAudio, the sample-rate-converting channel: sceAudioSRCChReserve, sceAudioSRCChRelease,
// sceAudioSRCOutputBlocking.
//
// Behaviour kept from the handheld: reserving takes 2 channels only (4 gives 0x80000003, other
// counts 0x80000104), blocks of 17 to 4111 frames (bit 31 ignored; else 0x80000104) and the
// rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000, or 0 for 44100 (else
// 0x8026000A); a channel already reserved gives 0x80268002. Releasing with nothing reserved
// gives 0x80260008, and 0x80268002 while the channel still has samples to play. Output: a
// volume above 0xFFFFF gives 0x8026000B, no channel 0x80260008. An idle channel takes the block
// and the call returns the block's frame count at once; otherwise the call waits while the
// channel plays what it holds. 0x8000 is full volume. A null buffer queues nothing and returns 0
// after the wait.
//
// The stand-in keeps the timing and rounding of the emulator, the nearest thing to the handheld
// that runs here and what the emulator stage compares the desktop's runs with: its queue and
// the moments its mixer takes samples (audio_queue.h), its volume (audio_volume.h), and the
// block copied, its volume applied, when the output call takes it. (The handheld's channel
// reads a block while it plays it; the plug-in leaves a block alone until it has played out.)
// Reserving returns channel 0.
#include "firmware/audio.h"

#include <algorithm>
#include <deque>

#include "firmware/audio_internal.h"
#include "firmware/audio_queue.h"
#include "firmware/audio_volume.h"
#include "firmware/clock_internal.h"
#include "firmware/faults.h"

namespace standin {
namespace {

using scheduler::Lock;

constexpr int ErrorNotReserved = int(0x80260008);
constexpr int ErrorBadFrequency = int(0x8026000A);
constexpr int ErrorBadVolume = int(0x8026000B);
constexpr int ErrorBusy = int(0x80268002);
constexpr int ErrorBadChannelCount = int(0x80000003);
constexpr int ErrorBadSize = int(0x80000104);

constexpr int MinimumBlockFrames = 17;
constexpr int MaximumBlockFrames = 4111;
constexpr uint32_t MaximumVolume = 0xFFFFF;
constexpr int DefaultRate = 44100;
constexpr int AcceptedRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

struct KeptBlock {
    CapturedBlock block;
    Nanoseconds end;
};

// Guarded by the kernel lock.
struct AudioState {
    bool reserved = false;
    uint32_t rate = 0;
    uint32_t blockFrames = 0;
    Nanoseconds playingUntil = 0;
    uint32_t refusedReservations = 0;
    uint32_t lastRefusedRate = 0;
    MixerQueue queue;
    Nanoseconds runStart = 0;  // where the mixer began the blocks it has taken since its queue ran dry
    uint64_t runFrames = 0;
    bool keeping = false;
    std::deque<KeptBlock> kept;
};

AudioState& audio() {
    static AudioState state;
    return state;
}

// Where the queue runs on, a block is heard where the one before it ends at the channel's rate:
// the emulator's rounded share per update would stretch a run of blocks by up to a percent.
Nanoseconds heardFrom(const BlockTimes& times, bool continues) {
    AudioState& a = audio();
    if (!continues) {
        a.runStart = times.start;
        a.runFrames = 0;
    }
    const Nanoseconds start = a.runStart + Nanoseconds(a.runFrames * uint64_t(NanosecondsPerSecond) / a.rate);
    a.runFrames += a.blockFrames;
    return start;
}

void keep(Nanoseconds start, const BlockTimes& times, const void* buffer, int volume) {
    AudioState& a = audio();
    if (!a.keeping) return;
    const auto* samples = static_cast<const int16_t*>(buffer);
    CapturedBlock block{start, a.rate, volume, {samples, samples + 2 * size_t(a.blockFrames)}, clock_core::now()};
    if (volume != UnityVolume)
        for (int16_t& sample : block.samples) sample = withVolume(sample, volume);
    a.kept.push_back({std::move(block), times.end});
}

size_t endedCount() {
    const auto& kept = audio().kept;
    const Nanoseconds now = clock_core::now();
    return size_t(std::find_if(kept.begin(), kept.end(), [now](const KeptBlock& k) { return k.end > now; }) - kept.begin());
}

std::vector<CapturedBlock> takeFirst(size_t count) {
    auto& kept = audio().kept;
    std::vector<CapturedBlock> blocks;
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) blocks.push_back(std::move(kept[i].block));
    kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(count));
    return blocks;
}

}  // namespace

namespace audio_core {

void runMixerUntil(Nanoseconds now) { audio().queue.runUntil(now); }

}  // namespace audio_core

void keepCapturedBlocks() {
    Lock lock = scheduler::lockKernel();
    audio().keeping = true;
}

std::vector<CapturedBlock> capturedBlocks() {
    Lock lock = scheduler::lockKernel();
    std::vector<CapturedBlock> blocks;
    for (const KeptBlock& kept : audio().kept) blocks.push_back(kept.block);
    return blocks;
}

std::vector<CapturedBlock> takeEndedBlocks() {
    Lock lock = scheduler::lockKernel();
    return takeFirst(endedCount());
}

std::vector<CapturedBlock> takeCapturedBlocks() {
    Lock lock = scheduler::lockKernel();
    return takeFirst(audio().kept.size());
}

AudioChannelState audioChannel() {
    Lock lock = scheduler::lockKernel();
    const AudioState& a = audio();
    return {a.reserved, a.rate, a.blockFrames, a.playingUntil, a.refusedReservations, a.lastRefusedRate};
}

void resetAudio() {
    Lock lock = scheduler::lockKernel();
    audio() = AudioState{};
}

}  // namespace standin

using namespace standin;

extern "C" int sceAudioSRCChReserve(int sampleCount, int frequency, int channels) {
    Lock lock = scheduler::lockKernel();
    if (channels == 4) return ErrorBadChannelCount;
    if (channels != 2) return ErrorBadSize;
    const int frames = sampleCount & 0x7FFFFFFF;
    if (frames < MinimumBlockFrames || frames > MaximumBlockFrames) return ErrorBadSize;
    const int rate = frequency == 0 ? DefaultRate : frequency;
    if (std::find(std::begin(AcceptedRates), std::end(AcceptedRates), rate) == std::end(AcceptedRates)) {
        ++audio().refusedReservations;
        audio().lastRefusedRate = uint32_t(rate);
        return ErrorBadFrequency;
    }
    if (shouldFail(FaultCall::AudioReserve) || audio().reserved) return ErrorBusy;
    audio().reserved = true;
    audio().rate = uint32_t(rate);
    audio().blockFrames = uint32_t(frames);
    audio().queue.setRate(uint32_t(rate));
    return 0;
}

extern "C" int sceAudioSRCChRelease(void) {
    Lock lock = scheduler::lockKernel();
    if (shouldFail(FaultCall::AudioRelease)) return ErrorBusy;
    if (!audio().reserved) return ErrorNotReserved;
    audio().queue.runUntil(clock_core::now());
    if (!audio().queue.empty()) return ErrorBusy;
    audio().reserved = false;
    return 0;
}

extern "C" int sceAudioSRCOutputBlocking(int volume, void* buffer) {
    Lock lock = scheduler::lockKernel();
    if (uint32_t(volume) > MaximumVolume) return ErrorBadVolume;
    if (shouldFail(FaultCall::AudioOutput) || !audio().reserved) return ErrorNotReserved;
    MixerQueue& queue = audio().queue;
    queue.runUntil(clock_core::now());
    const Nanoseconds waitEnd = queue.empty() ? clock_core::now() : queue.waitEnd();
    if (buffer != nullptr) {
        const bool continues = !queue.empty();
        const BlockTimes times = queue.push(audio().blockFrames);
        keep(heardFrom(times, continues), times, buffer, volume);
        audio().playingUntil = times.end;
    }
    scheduler::Waiter waiter;
    waiter.kind = "audio";
    clock_core::sleepUntil(lock, waitEnd, waiter);
    return buffer == nullptr ? 0 : int(audio().blockFrames);
}
