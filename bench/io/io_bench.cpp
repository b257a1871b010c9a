// sceIoRead of one byte a call through the whole of a 10 MiB file on the memory stick stand-in,
// the way the settings reader walks a file; with the read log off, as outside the tests that
// ask for it. Reports the time per byte and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "firmware/stand_in.h"
#include "sys/firmware.h"
#include "test_files.h"

namespace {

constexpr size_t FileBytes = 10 << 20;

void ByteAtATime(benchmark::State& state) {
    const testing_media::TempFolder root;
    testing_media::writeFile(root.path() / "big.ini", std::string(FileBytes, '7'));
    standin::resetFirmware();
    standin::mountFolder("ms0", root.path().string(), false);
    for (auto _ : state) {
        const SceUID fd = sceIoOpen("ms0:/big.ini", 1, 0777);
        char byte = 0;
        size_t read = 0;
        while (sceIoRead(fd, &byte, 1) == 1) ++read;
        sceIoClose(fd);
        if (read != FileBytes) state.SkipWithError("short read");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["ns_per_byte"] =
        benchmark::Counter(double(FileBytes) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    standin::resetFirmware();
}

}  // namespace

BENCHMARK(ByteAtATime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
