// The engine's entry points: start and stop at module start and stop, and the requests that the
// game's threads post. Those never wait, except for the few instructions requestVoice holds
// requestMutex.
#include "playback/playback_engine.h"

#include "game/dialog_state.h"
#include "playback/engine_state.h"
#include "sys/observation.h"

namespace parlando {

PlaybackEngine playbackEngine;
alignas(16) uint8_t pcmRing[RingFrames * PcmFrameBytes];

namespace {

PlaybackEngine& engine = playbackEngine;

constexpr int EnginePriority = 16;
constexpr int SoundStackBytes = 4096;

// A path longer than the field is cut to FileNameBytes - 1 characters; the terminator is written
// in either case.
void copyFileName(char* name, const char* path) {
    uint32_t length = 0;
    while (length < FileNameBytes - 1 && path[length] != 0) {
        name[length] = path[length];
        ++length;
    }
    name[length] = 0;
}

// Only for when neither thread runs any more, since readLoop waits on these objects. The zeros
// mark them as absent.
void deleteObjects() {
    deleteEventFlag(engine.soundFlag.get());
    deleteEventFlag(engine.readFlag.get());
    deleteMutex(engine.requestMutex.get());
    engine.soundFlag.set(0);
    engine.readFlag.set(0);
    engine.requestMutex.set(0);
}

// A started soundThread cannot be deleted; it is ended as at module stop.
bool startThreads() {
    if (sceKernelStartThread(engine.soundThread, 0, nullptr) < 0) return false;
    if (sceKernelStartThread(engine.readThread, 0, nullptr) >= 0) return true;
    setEventFlag(engine.soundFlag.get(), SoundExit);
    sceKernelWaitThreadEnd(engine.soundThread, nullptr);
    // Makes startPlayback's deleteThread pass over a thread that has already ended. readThread
    // never started, so it is still deleted there.
    engine.soundThread = NoThread;
    return false;
}

// A failed creation leaves a negative error code here, which must not be passed on as a thread.
void deleteThread(SceUID& thread) {
    if (thread >= 0) sceKernelDeleteThread(thread);
    thread = NoThread;
}

}  // namespace

bool startPlayback() {
    engine.decoder = ClipDecoder{};
    engine.audioChannel.set(NoChannel);
    engine.channelRate = 0;
    engine.blockInChannel = false;
    engine.soundFlag.set(createEventFlag(false, 0));
    engine.readFlag.set(createEventFlag(false, 0));
    engine.requestMutex.set(createMutex());
    engine.soundThread = sceKernelCreateThread("soundThread", soundLoop, EnginePriority, SoundStackBytes, 0, nullptr);
    engine.readThread = sceKernelCreateThread("readThread", readLoop, EnginePriority, ReadThreadStackBytes, 0, nullptr);
    // The results are checked together, so one failure path undoes whatever was made. No thread
    // starts before the flags and the mutex exist.
    const bool created = engine.soundFlag.get() != 0 && engine.readFlag.get() != 0 &&
                         engine.requestMutex.get() != 0 && engine.soundThread >= 0 && engine.readThread >= 0;
    if (created && startThreads()) return true;
    deleteThread(engine.soundThread);
    deleteThread(engine.readThread);
    deleteObjects();
    return false;
}

bool stopPlayback() {
    // Both exit orders go out before either wait: readThread may be waiting for an answer that
    // soundThread will no longer give, and only ReadExit ends that wait.
    setEventFlag(engine.soundFlag.get(), SoundExit);
    setEventFlag(engine.readFlag.get(), ReadExit);
    sceKernelWaitThreadEnd(engine.soundThread, nullptr);
    sceKernelWaitThreadEnd(engine.readThread, nullptr);
    engine.soundThread = NoThread;
    engine.readThread = NoThread;
    deleteObjects();
    return true;
}

bool requestVoice(const VoiceRequest& request) {
    if (request.clipPath == nullptr && request.voiceId == 0) return false;
    if (request.init == nullptr) return false;
    const bool locked = lockMutex(engine.requestMutex.get());
    engine.volume.set(request.volume);
    engine.pendingRequest.init = request.init;
    if (request.clipPath != nullptr) {
        copyFileName(engine.pendingRequest.fileName, request.clipPath);
        // openClip takes a voiceId of 0 as the sign to open fileName, so an older id must not stay
        // behind.
        engine.pendingRequest.voiceId = 0;
    } else {
        engine.pendingRequest.voiceId = request.voiceId;
    }
    if (locked) unlockMutex(engine.requestMutex.get());
    sys::observeVoiceRequest(request.clipPath, request.voiceId, request.volume);
    // Set before the request is posted: readThread clears it for an unplayable clip, and a later
    // write here would undo that.
    dialogState.voiceActive.set(1);
    markVoicePending();
    // readLoop takes all waiting bits at once and serves a stop before a play, so a stop left over
    // from before would swallow this request. play stops the running clip itself.
    clearEventFlag(engine.readFlag.get(), ReadStop);
    setEventFlag(engine.readFlag.get(), ReadPlay);
    return true;
}

// Only posts the order. A play request that readThread has not yet taken is dropped along with it.
void stopVoice() { setEventFlag(engine.readFlag.get(), ReadStop); }

void setVoiceVolume(int32_t percent) { engine.volume.set(percent); }

}  // namespace parlando
