// The margin of soundThread under the stand-in's decode cost model: for each format and decode
// rate, a clip played through the engine, and for every block after the first the time from the
// output call that handed it over to the end of the block playing before it. A negative margin
// is a gap the listener hears: readThread's refill kept the processor past the channel's last
// queued block. The counters give the smallest margin and the gaps, in milliseconds; the block
// lasts 36.3 ms at 44100 Hz. `build/bin/margin_bench`. Never part of ctest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "firmware/stand_in.h"
#include "playback/decoder_table.h"
#include "playback/playback_engine.h"

namespace fs = std::filesystem;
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

std::string wavClip(int32_t frames) {
    std::string clip(44 + size_t(frames) * 4, '\1');
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) clip[at + size_t(i)] = char(v >> (8 * i)); };
    clip.replace(0, 16, "RIFF____WAVEfmt ");
    put32(16, 16);
    put32(20, 0x00020001);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put32(32, 0x00100004);
    clip.replace(36, 4, "data");
    put32(40, uint32_t(frames) * 4);
    return clip;
}

std::string clipBytes(const Format& format) {
    if (format.fixture == nullptr) return wavClip(44100 * 3);
    std::ifstream in(std::string(PARLANDO_SOURCE_DIR) + "/tests/fixtures/" + format.fixture, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_Margin(benchmark::State& state, const Format& format) {
    const uint32_t rate = uint32_t(state.range(0));
    const fs::path stick = fs::temp_directory_path() / "parlando-margin-bench";
    fs::create_directories(stick);
    const std::string name = std::string("clip.") + format.name;
    std::ofstream(stick / name, std::ios::binary) << clipBytes(format);
    Nanoseconds smallest = 0, gaps = 0;
    for (auto _ : state) {
        standin::resetFirmware();
        standin::keepCapturedBlocks();
        standin::mountFolder("ms0", stick.string(), false);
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
    fs::remove_all(stick);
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
