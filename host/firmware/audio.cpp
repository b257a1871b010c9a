// sceAudio, the sample-rate-converting channel: sceAudioSRCChReserve, sceAudioSRCChRelease,
// sceAudioSRCOutputBlocking.
//
// Behaviour kept from the handheld: reserving takes 2 channels only (4 gives 0x80000003, other
// counts 0x80000104), blocks of 17 to 4111 frames (bit 31 ignored; else 0x80000104) and the
// rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000, or 0 for 44100 (else
// 0x8026000A); a channel already reserved gives 0x80268002. Releasing with nothing reserved
// gives 0x80260008, and 0x80268002 while the channel still plays a block. Output: a volume
// above 0xFFFFF gives 0x8026000B, no channel 0x80260008. An idle channel takes the block at
// once and the call returns the block's frame count; otherwise the call returns when the block
// playing has ended and the channel has taken the new one. Each sample is played as
// sample × volume / 0x8000, clamped to 16 bits: 0x8000 is full volume. A null buffer queues
// nothing and returns 0.
//
// The stand-in: reserving returns channel 0. Blocks play in the stand-in's clock, one after
// another; each one kept for a reader is read, with its volume applied, from the caller's memory
// as it is when the block's playing time ends (the latest moment the hardware's DMA still reads it).
#include "firmware/audio.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "firmware/audio_internal.h"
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
constexpr int UnityVolume = 0x8000;
constexpr int DefaultRate = 44100;
constexpr int AcceptedRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// A block the channel keeps; `buffer` is where its samples lie until its playing time ends.
struct KeptBlock {
    CapturedBlock block;
    const void* buffer;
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
    bool keeping = false;
    std::deque<KeptBlock> kept;
    size_t unread = 0;  // the last ones kept, whose samples are still in the caller's memory
};

AudioState& audio() {
    static AudioState state;
    return state;
}

int16_t played(int16_t sample, int volume) {
    const int64_t scaled = int64_t(sample) * volume / UnityVolume;
    return int16_t(std::clamp<int64_t>(scaled, INT16_MIN, INT16_MAX));
}

Nanoseconds blockDuration() { return Nanoseconds(audio().blockFrames) * NanosecondsPerSecond / audio().rate; }

void capture(Nanoseconds start, const void* buffer, int volume) {
    if (!audio().keeping) return;
    const Nanoseconds end = start + blockDuration();
    audio().kept.push_back({{start, audio().rate, volume, {}, clock_core::now()}, buffer, end});
    ++audio().unread;
}

void readSamples(CapturedBlock& block, const void* buffer) {
    block.samples.resize(size_t(audio().blockFrames) * 2);
    std::memcpy(block.samples.data(), buffer, block.samples.size() * sizeof(int16_t));
    if (block.volume == UnityVolume) return;
    for (int16_t& sample : block.samples) sample = played(sample, block.volume);
}

size_t firstUnread() { return audio().kept.size() - audio().unread; }

// The kept blocks, those not read yet as the memory holds them now.
std::vector<CapturedBlock> copyKept() {
    std::vector<CapturedBlock> blocks;
    for (size_t i = 0; i < audio().kept.size(); ++i) {
        blocks.push_back(audio().kept[i].block);
        if (i >= firstUnread()) readSamples(blocks.back(), audio().kept[i].buffer);
    }
    return blocks;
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

void readBlocksEndedBy(Nanoseconds now) {
    AudioState& a = audio();
    for (; a.unread > 0 && a.kept[firstUnread()].end <= now; --a.unread)
        readSamples(a.kept[firstUnread()].block, a.kept[firstUnread()].buffer);
}

}  // namespace audio_core

void keepCapturedBlocks() {
    Lock lock = scheduler::lockKernel();
    audio().keeping = true;
}

std::vector<CapturedBlock> capturedBlocks() {
    Lock lock = scheduler::lockKernel();
    return copyKept();
}

std::vector<CapturedBlock> takeEndedBlocks() {
    Lock lock = scheduler::lockKernel();
    return takeFirst(firstUnread());
}

std::vector<CapturedBlock> takeCapturedBlocks() {
    Lock lock = scheduler::lockKernel();
    for (size_t i = firstUnread(); i < audio().kept.size(); ++i) readSamples(audio().kept[i].block, audio().kept[i].buffer);
    audio().unread = 0;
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
    return 0;
}

extern "C" int sceAudioSRCChRelease(void) {
    Lock lock = scheduler::lockKernel();
    if (shouldFail(FaultCall::AudioRelease)) return ErrorBusy;
    if (!audio().reserved) return ErrorNotReserved;
    if (clock_core::now() < audio().playingUntil) return ErrorBusy;
    audio().reserved = false;
    return 0;
}

extern "C" int sceAudioSRCOutputBlocking(int volume, void* buffer) {
    Lock lock = scheduler::lockKernel();
    if (uint32_t(volume) > MaximumVolume) return ErrorBadVolume;
    if (shouldFail(FaultCall::AudioOutput) || !audio().reserved) return ErrorNotReserved;
    if (buffer == nullptr) return 0;
    const int frames = int(audio().blockFrames);
    const Nanoseconds start = std::max(clock_core::now(), audio().playingUntil);
    capture(start, buffer, volume);
    audio().playingUntil = start + blockDuration();
    scheduler::Waiter waiter;
    waiter.kind = "audio";
    clock_core::sleepUntil(lock, start, waiter);
    return frames;
}
