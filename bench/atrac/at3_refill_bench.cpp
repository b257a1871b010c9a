// The time readThread spends refilling one half of the PCM ring (24000 frames) from an
// ATRAC3plus clip in the voice pack, as a fraction of the time that half plays. The clip is a
// fixture's frames repeated to about a minute, so nearly every refill is a whole half in the
// middle of a stream; a refill that would run into the clip's end reopens it first, untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack_format.h"
#include "sys/firmware.h"
#include "test_media.h"

using namespace parlando;
namespace fs = std::filesystem;

namespace {

// Repeats a fixture's codec frames into one long clip, wraps it as the single entry of a voice
// pack in a temporary folder mounted as ms0, and times ClipDecoder::decode one half at a time.
// refillHalf drives it all: it builds the clip, then the pack, then opens the decoder on the
// source the pack hands out, so the pack has to outlive the decoder's use of it. Only the decode
// call enters the time.
constexpr int32_t Half = 24000;
constexpr double SampleRate = 44100;
constexpr uint32_t Repeats = 30;
constexpr uint32_t DataStart = 92;                    // the fixtures' ATRAC3plus layout
constexpr uint32_t FirstValidSample = 0x800 + 0x170;  // the firmware's start without a sample offset

void putU32(std::string& bytes, size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

struct LongClip {
    std::string bytes;
    int64_t frames;  // what the decoder delivers
};

LongClip repeatedClip(const char* fixture) {
    const std::string original = testing_media::readFile(fs::path(PARLANDO_SOURCE_DIR) / "tests/fixtures/at3" / fixture);
    const uint16_t frameBytes = parlando::readU16(reinterpret_cast<const uint8_t*>(original.data()) + 32);
    const std::string data = original.substr(DataStart);
    std::string clip = original.substr(0, DataStart);
    for (uint32_t i = 0; i < Repeats; ++i) clip += data;
    const auto codecFrames = uint32_t(data.size() / frameBytes) * Repeats;
    putU32(clip, 4, uint32_t(clip.size() - 8));
    putU32(clip, 80, codecFrames * 2048);
    putU32(clip, 88, uint32_t(data.size()) * Repeats);
    return {clip, int64_t(codecFrames) * 2048 - FirstValidSample};
}

class PackedClip {
public:
    explicit PackedClip(const std::string& clip) {
        testing_media::writeFile(folder_.path() / "voice.pak", testing_media::packBytes("at3", {{1, clip}}));
        standin::resetFirmware();
        standin::mountFolder("ms0", folder_.path().string(), true);
        source_ = {fileOpen("ms0:/voice.pak", sys::IoReadOnly), voicePackClipStart(1), uint32_t(clip.size())};
    }
    ~PackedClip() {
        fileClose(source_.file);
        standin::resetFirmware();
    }
    const ClipSource& rewound() {
        fileSeek(source_.file, source_.offset, sys::SeekSet);
        return source_;
    }

private:
    testing_media::TempFolder folder_;
    ClipSource source_{};
};

void refillHalf(benchmark::State& state, const char* fixture) {
    const LongClip clip = repeatedClip(fixture);
    PackedClip pack(clip.bytes);
    ClipDecoder decoder;
    std::vector<int16_t> half(size_t(Half) * 2);
    bool open = false;
    double seconds = 0;
    for (auto _ : state) {
        // open is tested first, so framesDelivered is read only after a successful open. A clip of
        // 100000 frames gives four refills; then 96000 + 24000 passes its end and it is reopened,
        // leaving the last 4000 frames undecoded.
        if (!open || decoder.framesDelivered + Half > clip.frames) {
            if (open) decoder.close();
            initAt3Decoder(&decoder);
            open = decoder.open(&pack.rewound(), 1) == 1;
            if (!open) {
                state.SkipWithError("the clip does not open");
                break;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const int32_t delivered = decoder.decode(half.data(), Half);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(half.data());
        // A short refill would take less time than a whole one, so it ends the run before its time
        // is recorded.
        if (delivered != Half) {
            state.SkipWithError("a refill came short");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    if (open) decoder.close();
    const double playing = Half / SampleRate;
    // A half plays for about 0.544 s, so a mean refill of 5.44 ms gives 0.01. With no iterations
    // the counter is 0, which avoids dividing by zero.
    state.counters["fraction_of_playing_time"] = state.iterations() ? seconds / double(state.iterations()) / playing : 0;
}

}  // namespace

BENCHMARK_CAPTURE(refillHalf, atrac3plus_stereo, "at3p_stereo_1000L_1500R.at3")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refillHalf, atrac3plus_mono, "at3p_mono_speech.at3")->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
