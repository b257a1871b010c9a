#include "clip_fuzz.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "firmware/stand_in.h"
#include "memory_stick.h"
#include "playback/voice_pack.h"
#include "sys/firmware.h"
#include "test_media.h"

namespace fuzzing {
namespace {

using parlando::ClipDecoder;

// Bounds the work of one input: an Ogg clip costs one library call per frame.
constexpr int32_t MaxFramesPerInput = 120000;
constexpr int32_t FrameCounts[] = {1, 1600, 24000, 7, 24000};
constexpr uint32_t NeighbourBytes = 64;
const char* const PackPath = "ms0:/PSP/parlando/zero/voice.pak";

ClipDecoder decoder;

// Clip 2 is the input; clips 1 and 3 are bytes that no decoder may read for it.
std::string packAround(const char* tag, const uint8_t* data, size_t size) {
    return testing_media::packBytes(tag, {{1, std::string(NeighbourBytes, '\xA5')},
                                          {2, std::string(reinterpret_cast<const char*>(data), size)},
                                          {3, std::string(NeighbourBytes, '\x5A')}});
}

// Every frame the decoder did not deliver is silence, and its count adds up. Like the engine, two
// empty calls in a row end the clip: a damaged stream may deliver nothing once and then go on.
void decodeToEnd() {
    int32_t total = 0;
    int emptyCalls = 0;
    for (int call = 0; total < MaxFramesPerInput && emptyCalls < 2; ++call) {
        const int32_t n = FrameCounts[call % (sizeof FrameCounts / sizeof FrameCounts[0])];
        std::vector<uint8_t> frames(size_t(n) * parlando::PcmFrameBytes, 0x77);
        const int32_t before = decoder.framesDelivered;
        const int32_t k = decoder.decode(frames.data(), n);
        check(k >= 0 && k <= n, "decode delivered more frames than asked for");
        check(decoder.framesDelivered == before + k, "frames delivered do not add up");
        for (size_t i = size_t(k) * parlando::PcmFrameBytes; i < frames.size(); ++i)
            check(frames[i] == 0, "decode left a frame after the clip's end unsilenced");
        emptyCalls = k == 0 ? emptyCalls + 1 : 0;
        total += k;
    }
}

// Opens, decodes to the end and closes twice.
void playClip(const void* source, int fromPack, const ClipHooks& hooks) {
    if (decoder.open(source, fromPack) == 1) {
        decodeToEnd();
    } else if (hooks.afterFailedOpen != nullptr) {
        hooks.afterFailedOpen();
    }
    decoder.close();
    decoder.close();
    check(standin::atracIdsInUse() == 0, "close kept an ATRAC id");
    if (hooks.afterClose != nullptr) hooks.afterClose();
}

// In pack mode nothing but the clip's own bytes may be read.
void checkPackReads(uint32_t offset, uint32_t size) {
    for (const standin::IoReadRecord& read : standin::ioReadLog()) {
        check(read.path == PackPath, "a pack clip read another file");
        check(read.position >= offset && uint64_t(read.position) + read.requested <= uint64_t(offset) + size,
              "a pack clip read beyond its own bytes");
    }
}

void fuzzPackMode(parlando::DecoderInit init, const char* tag, const uint8_t* data, size_t size,
                  const ClipHooks& hooks) {
    const std::string pack = packAround(tag, data, size);
    putFile("PSP/parlando/zero/voice.pak", reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
    parlando::VoicePackReader reader{};
    check(parlando::openVoicePack(&reader, PackPath), "the pack did not open");
    const parlando::VoicePackEntry* entry = parlando::findVoiceEntry(&reader, 2);
    check(entry != nullptr, "the clip's entry is missing");
    const parlando::ClipSource source{reader.file, entry->offset, entry->size};
    parlando::fileSeek(source.file, entry->offset, 0);
    standin::startIoReadLog();
    init(&decoder);
    playClip(&source, 1, hooks);
    checkPackReads(entry->offset, entry->size);
    check(standin::openFileCount() == 1, "a pack clip closed the pack file");
    parlando::closeVoicePack(&reader);
}

void fuzzLooseMode(parlando::DecoderInit init, const char* tag, const uint8_t* data, size_t size,
                   const ClipHooks& hooks) {
    const std::string name = std::string("PSP/parlando/zero/") + tag + "/v1." + tag;
    putFile(name, data, size);
    init(&decoder);
    playClip(("ms0:/" + name).c_str(), 0, hooks);
    check(standin::openFileCount() == 0, "a loose clip file stays open");
}

}  // namespace

void fuzzClip(parlando::DecoderInit init, const char* tag, const uint8_t* data, size_t size,
              const ClipHooks& hooks) {
    freshStick();
    fuzzPackMode(init, tag, data, size, hooks);
    fuzzLooseMode(init, tag, data, size, hooks);
}

}  // namespace fuzzing
