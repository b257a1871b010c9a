// The margin of soundThread under the stand-in's decode cost model: for each format and decode
// rate, a clip played through the engine, and for every block after the first the time from the
// output call that handed it over to the end of the block playing before it. A negative margin
// is a gap the listener hears: readThread's refill kept the processor past the channel's last
// queued block. The counters give the smallest margin and the gaps, in milliseconds; the block
// lasts 36.3 ms at 44100 Hz. `build/bin/margin_bench`. Never part of ctest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/playback_engine.h"
#include "test_media.h"

using standin::Nanoseconds;

namespace {

struct Format {
    const char* name;
    const char* fixture;  // under tests/fixtures/
    parlando::DecoderInit init;
};

const Format Formats[] = {
    {"wav", nullptr, parlando::initWavDecoder},
    {"ogg", "ogg/stereo_44100_long.ogg", parlando::initOggDecoder},
    {"at3", "at3/at3p_stereo_1000L_1500R.at3", parlando::initAt3Decoder},
};

std::string clipBytes(const Format& format) {
    if (format.fixture == nullptr) return testing_media::wavClip(2, 44100, std::vector<int16_t>(44100 * 3 * 2, 0x0101));
    return testing_media::readFile(std::string(PARLANDO_SOURCE_DIR) + "/tests/fixtures/" + format.fixture);
}

void BM_Margin(benchmark::State& state, const Format& format) {
    const uint32_t rate = uint32_t(state.range(0));
    const testing_media::TempFolder stick;
    const std::string name = std::string("clip.") + format.name;
    testing_media::writeFile(stick.path() / name, clipBytes(format));
    Nanoseconds smallest = 0, gaps = 0;
    for (auto _ : state) {
        standin::resetFirmware();
        standin::keepCapturedBlocks();
        standin::mountFolder("ms0", stick.path().string(), false);
        standin::setDecodeRate(format.name, rate);
        parlando::startPlayback();
        const std::string path = "ms0:/" + name;
        parlando::requestVoice({path.c_str(), 0, 100, format.init});
        standin::advanceClockTo(4 * standin::NanosecondsPerSecond);
        parlando::stopPlayback();
        const auto blocks = standin::capturedBlocks();
        smallest = blocks.size() > 1 ? INT64_MAX : 0;
        gaps = 0;
        for (size_t i = 1; i < blocks.size(); ++i) {
            const Nanoseconds previousEnd =
                blocks[i - 1].start + Nanoseconds(1600) * standin::NanosecondsPerSecond / blocks[i - 1].rate;
            smallest = std::min(smallest, previousEnd - blocks[i].handedOver);
            gaps += std::max<Nanoseconds>(0, blocks[i].start - previousEnd);
        }
    }
    state.counters["margin_ms"] = double(smallest) / 1e6;
    state.counters["gaps_ms"] = double(gaps) / 1e6;
}

void registerAll() {
    for (const Format& format : Formats) {
        const uint32_t base = *standin::decodeRate(format.name);
        benchmark::RegisterBenchmark((std::string("BM_Margin/") + format.name).c_str(), BM_Margin, format)
            ->Arg(base / 4)->Arg(base / 2)->Arg(base)->Arg(base * 2)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
