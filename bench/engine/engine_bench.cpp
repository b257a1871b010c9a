// (a) Latency, in the stand-in's virtual audio time, from requestVoice to the moment the channel
// takes the clip's first block, and from the decoder's first fill to that moment: on an idle
// channel, and while another clip plays, at the same rate or at another one, with the request
// placed at 40 different points of a block. The mean from the request is the iteration time
// (manual time, in virtual seconds); the counters give the worst cases in milliseconds and the
// wait after the first fill in blocks of the clip that was playing (a block is 72.6 ms at the
// playing clip's 22050 Hz).
// (b) The wall time readThread spends refilling one half (24000 frames) from a 44100 Hz stereo
// WAV clip in the voice pack, and its share of the half's playing time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/playback_engine.h"
#include "playback/voice_pack.h"
#include "test_media.h"

using namespace parlando;
using standin::Nanoseconds;

namespace {

constexpr int32_t BlockFrames = 1600;
constexpr int32_t HalfFrames = 24000;
constexpr double HalfSeconds = double(HalfFrames) / 44100;

// A stereo clip whose left samples count up from a start of its own and whose right ones are
// all `seed`, so that its first block is known when it is heard.
std::string wavClip(uint32_t rate, int32_t frames, int seed) {
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        samples[size_t(i) * 2] = int16_t(uint16_t(i * 5 + seed * 7919 + 1));
        samples[size_t(i) * 2 + 1] = int16_t(seed);
    }
    return testing_media::wavClip(2, rate, samples);
}

// A memory stick in a temporary folder holding a WAV voice pack, opened as start-up would.
class Stick {
public:
    explicit Stick(const std::vector<std::pair<uint32_t, std::string>>& clips) {
        testing_media::writeFile(folder_.path() / "voice.pak", testing_media::packBytes("wav", clips));
        standin::resetFirmware();
        standin::keepCapturedBlocks();
        standin::mountFolder("ms0", folder_.path().string(), true);
        openVoicePack(&voicePack, "ms0:/voice.pak");
    }
    ~Stick() {
        closeVoicePack(&voicePack);
        standin::resetFirmware();
    }

private:
    testing_media::TempFolder folder_;
};

// The WAV decoder, noting the virtual time of each clip's first fill.
struct FirstFill {
    std::mutex lock;
    Nanoseconds time = -1;
    int32_t (*decode)(void*, int32_t) = nullptr;
};

FirstFill& firstFill() {
    static FirstFill fill;
    return fill;
}

int32_t timedDecode(void* frames, int32_t count) {
    {
        std::lock_guard guard(firstFill().lock);
        if (firstFill().time < 0) firstFill().time = standin::clockNow();
    }
    return firstFill().decode(frames, count);
}

int initTimedWav(ClipDecoder* decoder) {
    initWavDecoder(decoder);
    std::lock_guard guard(firstFill().lock);
    firstFill().decode = decoder->decode;
    firstFill().time = -1;
    decoder->decode = timedDecode;
    return 1;
}

Nanoseconds blockTime(uint32_t rate) { return Nanoseconds(BlockFrames) * standin::NanosecondsPerSecond / rate; }

// When the channel took the first block whose first sample is `marker`.
Nanoseconds firstBlockOf(int16_t marker, size_t from) {
    const auto blocks = standin::capturedBlocks();
    for (size_t i = from; i < blocks.size(); ++i)
        if (blocks[i].samples[0] == marker && blocks[i].samples[1] != 0) return blocks[i].start;
    return -1;
}

enum class Scenario { IdleChannel, WhilePlayingSameRate, WhilePlayingOtherRate };

void latency(benchmark::State& state, Scenario scenario) {
    constexpr uint32_t PlayingRate = 22050;
    const uint32_t newRate = scenario == Scenario::WhilePlayingOtherRate ? 44100 : PlayingRate;
    Stick stick({{1, wavClip(PlayingRate, 200000, 1)}, {2, wavClip(newRate, 30000, 2)}});
    startPlayback();
    const auto marker = int16_t(uint16_t(2 * 7919 + 1));
    const Nanoseconds newBlock = blockTime(newRate);
    const auto playingBlock = double(blockTime(PlayingRate));
    Nanoseconds worstFromRequest = 0, worstAfterFill = 0;
    int phase = 0;
    for (auto _ : state) {
        Nanoseconds now = standin::clockNow();
        if (scenario != Scenario::IdleChannel) {
            requestVoice({nullptr, 1, 100, initTimedWav});
            now += 5 * blockTime(PlayingRate) + blockTime(PlayingRate) * (phase++ % 40) / 40;
            standin::advanceClockTo(now);
        }
        const size_t before = standin::capturedBlocks().size();
        requestVoice({nullptr, 2, 100, initTimedWav});
        Nanoseconds heard = -1;
        for (Nanoseconds t = now; heard < 0; t += newBlock / 4) {
            standin::advanceClockTo(t);
            heard = firstBlockOf(marker, before);
        }
        Nanoseconds filled;
        {
            std::lock_guard guard(firstFill().lock);
            filled = firstFill().time;
        }
        state.SetIterationTime(double(heard - now) / 1e9);
        worstFromRequest = std::max(worstFromRequest, heard - now);
        worstAfterFill = std::max(worstAfterFill, heard - filled);
        stopVoice();
        standin::advanceClockTo(standin::clockNow() + 2 * standin::NanosecondsPerSecond);
    }
    state.counters["max_ms_from_request"] = double(worstFromRequest) / 1e6;
    state.counters["max_ms_after_first_fill"] = double(worstAfterFill) / 1e6;
    state.counters["max_playing_blocks_after_first_fill"] = double(worstAfterFill) / playingBlock;
    stopPlayback();
}

void BM_LatencyIdleChannel(benchmark::State& state) { latency(state, Scenario::IdleChannel); }
void BM_LatencyWhilePlayingSameRate(benchmark::State& state) { latency(state, Scenario::WhilePlayingSameRate); }
void BM_LatencyWhilePlayingOtherRate(benchmark::State& state) { latency(state, Scenario::WhilePlayingOtherRate); }
BENCHMARK(BM_LatencyIdleChannel)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatencyWhilePlayingSameRate)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatencyWhilePlayingOtherRate)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_RefillHalfWav(benchmark::State& state) {
    constexpr int32_t ClipFrames = 60 * 44100;
    Stick stick({{1, wavClip(44100, ClipFrames, 1)}});
    const VoicePackEntry* entry = findVoiceEntry(&voicePack, 1);
    const ClipSource source{voicePack.file, entry->offset, entry->size};
    ClipDecoder decoder;
    std::vector<uint8_t> half(size_t(HalfFrames) * PcmFrameBytes);
    auto reopen = [&] {
        decoder.close();
        initWavDecoder(&decoder);
        fileSeek(voicePack.file, entry->offset, sys::SeekSet);
        decoder.open(&source, 1);
    };
    initWavDecoder(&decoder);
    reopen();
    for (auto _ : state) {
        if (decoder.framesDelivered + HalfFrames > ClipFrames) {
            state.PauseTiming();
            reopen();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decoder.decode(half.data(), HalfFrames));
    }
    decoder.close();
    state.counters["share_of_half"] =
        benchmark::Counter(HalfSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefillHalfWav)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
