// "readThread": takes play and stop requests, opens clips, keeps the PCM ring filled and holds
// the audio channel.
//
// A refill that soundThread asked for in its last pass before it obeyed a stop belongs to the
// clip just stopped. Every stop goes through stopOutput, which drops both refill bits once
// soundThread has acknowledged the stop: from then on it asks for nothing until the next start,
// so no refill request outlives its clip, and none reaches a closed decoder or takes frames of
// the next clip.
//
// soundThread may obey the exit order before a stop or start order it was given in the same
// moment, and then never answers it: every wait for an answer also ends at the exit order, which
// stays set for the main loop, and the request in hand is given up.
#include <cstring>

#include "core/file_io.h"
#include "core/settings.h"
#include "game/dialog_state.h"
#include "playback/engine_state.h"
#include "playback/pcm_frames.h"
#include "playback/voice_pack.h"
#include "sys/decode_cost.h"
#include "sys/observation.h"
#include "sys/setup_pause.h"

namespace parlando {
namespace {

PlaybackEngine& engine = playbackEngine;

constexpr uint32_t ReadRequests = ReadExit | ReadStop | ReadPlay | ReadFillFirst | ReadFillSecond;
constexpr int ChannelCount = 2;
constexpr int32_t SliceFrames = BlockFrames;
static_assert(HalfFrames % SliceFrames == 0);
// The channel refuses to be released while it still holds samples. The hardware holds at most
// the block playing and the one queued behind it; the emulator, whose output call returns after
// 64 frames of its 44100 Hz output per frame it held, holds more the lower the rate: at
// 8000 Hz up to six and a half blocks. Eight tries one block apart get through on both.
constexpr int ReleaseAttempts = 8;

uint8_t* firstHalf() { return pcmRing; }
uint8_t* secondHalf() { return pcmRing + HalfFrames * PcmFrameBytes; }

// True once soundThread answered; false when the exit order came first.
bool awaitAnswer(uint32_t answer) {
    for (;;) {
        const uint32_t seen = waitEventFlag(engine.readFlag.get(), answer | ReadExit, sys::WaitAny);
        if (seen & answer) {
            clearEventFlag(engine.readFlag.get(), answer);
            return true;
        }
        if (seen & ReadExit) return false;
    }
}

void closeDecoder() {
    if (engine.decoder.close != nullptr) engine.decoder.close();
}

// False when the exit order came before soundThread's answer.
bool stopOutput() {
    setEventFlag(engine.soundFlag.get(), SoundStop);
    closeDecoder();
    const bool answered = awaitAnswer(ReadStopped);
    clearEventFlag(engine.readFlag.get(), ReadFillFirst | ReadFillSecond);
    return answered;
}

// Between two slices of a half readThread rests as long as the slice took, so that the game's
// threads and soundThread (of the same priority) keep at least half of the processor while it
// decodes and never wait longer than one slice. A slice slowed by others (file reads, threads of
// higher priority) is not rested for in full: the rests of a half never add more than a quarter
// of its playing time.
SceUInt restMicroseconds(uint32_t sliceMicroseconds) {
    const SceUInt longest = blockMicroseconds(engine.decoder.sampleRate) / 4;
    return sliceMicroseconds < longest ? sliceMicroseconds : longest;
}

// Tremor sets a stream up (its codebooks) in the first decode call, in one piece of many
// milliseconds; between two books readThread rests once it has held the processor this long, as
// long as it held it, as between slices.
constexpr uint32_t SetupStretchMicroseconds = 2000;
uint32_t setupWorkStarted = 0;

void restDuringSetup() {
    const uint32_t worked = sceKernelGetSystemTimeLow() - setupWorkStarted;
    if (worked < SetupStretchMicroseconds) return;
    // A book far longer than the stretch (a crafted one) rests no longer than two stretches.
    sceKernelDelayThread(worked < 2 * SetupStretchMicroseconds ? worked : 2 * SetupStretchMicroseconds);
    setupWorkStarted = sceKernelGetSystemTimeLow();
}

// A half is decoded one block at a time; a slice that comes short ends the clip's share of the
// half, the rest is silence, as the decoders do within one call.
int32_t decodeHalf(uint8_t* half) {
    int32_t frames = 0;
    for (;;) {
        const uint32_t started = sceKernelGetSystemTimeLow();
        const int32_t got = engine.decoder.decode(half + uint32_t(frames) * PcmFrameBytes, SliceFrames);
        sys::spendDecodeTime(engine.decoder.formatTag, got);
        frames += got;
        if (got < SliceFrames || frames == HalfFrames) break;
        sceKernelDelayThread(restMicroseconds(sceKernelGetSystemTimeLow() - started));
    }
    silenceFrom(half, frames, HalfFrames);
    return frames;
}

bool releaseChannel() {
    for (int attempt = 1;; ++attempt) {
        if (sceAudioSRCChRelease() >= 0) {
            engine.audioChannel.set(NoChannel);
            return true;
        }
        if (attempt == ReleaseAttempts) return false;
        sceKernelDelayThread(blockMicroseconds(engine.channelRate));
    }
}

// A channel at the clip's rate, or the old one when it cannot be given back; false when none.
// A watcher learns of a refused reservation.
bool prepareChannel(uint32_t rate) {
    const bool reserved = engine.audioChannel.get() != NoChannel;
    if (reserved && engine.channelRate == rate) return true;
    // The blocks still queued play at the old rate, so the release waits by that one.
    const bool released = !reserved || releaseChannel();
    engine.channelRate = rate;
    if (!released) return true;
    const int channel = sceAudioSRCChReserve(BlockFrames, int(rate), ChannelCount);
    if (channel < 0) {
        sys::observeClipOutcome(sys::ClipOutcome::ChannelRefused, rate, channel);
        return false;
    }
    engine.audioChannel.set(channel);
    return true;
}

PendingRequest takeRequest() {
    PendingRequest request;
    const bool locked = lockMutex(engine.requestMutex.get());
    std::memcpy(&request, &engine.pendingRequest, sizeof request);
    if (locked) unlockMutex(engine.requestMutex.get());
    return request;
}

bool openClip(const PendingRequest& request) {
    if (request.voiceId == 0) return engine.decoder.open(request.fileName, 0) != 0;
    const VoicePackEntry* entry = findVoiceEntry(&voicePack, request.voiceId);
    if (entry == nullptr) return false;
    // A failed seek would leave the pack wherever the last clip ended, often at the next one.
    if (fileSeek(voicePack.file, entry->offset, sys::SeekSet) != 0) return false;
    const ClipSource source{voicePack.file, entry->offset, entry->size};
    return engine.decoder.open(&source, 1) != 0;
}

// The line then goes on like one without a voice.
void markUnplayable() {
    dialogState.voiceActive.set(0);
    dialogState.voiceDeadline.set(0);
    dialogState.voiceStartTick.set(0);
    reportPage();
}

void writeVoiceDeadline() {
    if (dialogState.dialogKind.get() == 0) return;
    const uint32_t startTick = readTick();
    const uint32_t clipTicks = uint32_t(engine.decoder.totalFrames) * TicksPerSecond / engine.decoder.sampleRate;
    const int32_t waitTicks = settings.WaitTimeDialogWithVoice.get() * int32_t(TicksPerSecond) / 1000;
    dialogState.voiceStartTick.set(startTick);
    dialogState.voiceDeadline.set(clipTicks + uint32_t(waitTicks) + startTick);
    reportPage();
}

// False when the clip cannot be played; the line then goes on without it.
bool openAndFillFirstHalf(const PendingRequest& request) {
    if (request.init(&engine.decoder) == 0 || !openClip(request)) {
        markUnplayable();
        sys::observeClipOutcome(sys::ClipOutcome::Failed, 0, 0);
        return false;
    }
    // A rate of 0 would divide by zero below and reserve the hardware's default rate.
    if (engine.decoder.sampleRate == 0) {
        closeDecoder();
        markUnplayable();
        sys::observeClipOutcome(sys::ClipOutcome::Failed, 0, 0);
        return false;
    }
    writeVoiceDeadline();
    sys::observeClipOutcome(sys::ClipOutcome::Opened, engine.decoder.sampleRate, 0);
    engine.firstHalfCount = decodeHalf(firstHalf());
    return true;
}

void play() {
    if (!stopOutput()) return;
    const PendingRequest request = takeRequest();
    setupWorkStarted = sceKernelGetSystemTimeLow();
    sys::setSetupPause(restDuringSetup);
    const bool filled = openAndFillFirstHalf(request);
    sys::setSetupPause(nullptr);
    if (!filled) return;
    if (!prepareChannel(engine.decoder.sampleRate)) {
        // Accepted but silent: the line waits as if its clip had not opened yet.
        closeDecoder();
        markVoicePending();
        engine.secondHalfCount = HalfFrames;
        return;
    }
    setEventFlag(engine.soundFlag.get(), SoundStart);
    if (awaitAnswer(ReadStarted)) engine.secondHalfCount = HalfFrames;
}

void endClip() {
    stopOutput();
    engine.firstHalfCount = 0;
    engine.secondHalfCount = 0;
}

void fill(uint8_t* half, int32_t& count, int32_t otherCount) {
    count = decodeHalf(half);
    if (count == 0 && otherCount == 0) endClip();
}

void finish() {
    closeDecoder();
    if (engine.audioChannel.get() != NoChannel) releaseChannel();
}

}  // namespace

int readLoop(SceSize, void*) {
    engine.firstHalfCount = HalfFrames;
    engine.secondHalfCount = HalfFrames;
    for (;;) {
        const uint32_t seen = waitEventFlag(engine.readFlag.get(), ReadRequests, sys::WaitAny | sys::WaitClearBits);
        if (seen & ReadExit)
            break;
        else if (seen & ReadStop)
            stopOutput();
        else if (seen & ReadPlay)
            play();
        else if (seen & ReadFillFirst)
            fill(firstHalf(), engine.firstHalfCount, engine.secondHalfCount);
        else if (seen & ReadFillSecond)
            fill(secondHalf(), engine.secondHalfCount, engine.firstHalfCount);
    }
    finish();
    return sceKernelExitDeleteThread(0);
}

}  // namespace parlando
