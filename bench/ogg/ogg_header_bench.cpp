// What the walk of an "ogg" clip's comment and setup headers costs before Tremor is given the
// clip, beside what Tremor's own open of the same clip costs, both from memory.
//
//   ogg_header_bench [clip.ogg ...]     (default: the test clips)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "memory_clip.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_walk.h"
#include "test_files.h"

namespace fs = std::filesystem;
using testing_media::MemoryClip;

namespace {

constexpr int Runs = 2000;
const char* const TestClips[] = {"mono_22050", "stereo_48000", "stereo_44100_long", "stereo_44100_q10"};

// The mean over all runs, not the best one. The clock is read only twice, so its own cost is
// spread over the 2000 runs: 3000 us in total give 1.5 us.
template <typename Step>
double microsecondsPerRun(Step step) {
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < Runs; ++run) step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Runs;
}

void measure(const fs::path& path) {
    const std::string bytes = testing_media::readFile(path);
    const auto* firstPage = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t walked = 0;
    parlando::VorbisFirstPage first{};
    // Read once and left out of the walk's time; the walk needs the result in first, and is
    // skipped if this fails.
    bool bounded = parlando::readVorbisFirstPage(firstPage, uint32_t(bytes.size()), &first);
    MemoryClip clip{bytes};
    const double walk = microsecondsPerRun([&] {
        // The walk moves clip.at, so each run puts it back just behind the first page.
        clip.at = long(parlando::VorbisFirstPageBytes);
        bounded = bounded &&
                  parlando::areVorbisHeadersBounded(testing_media::readMemoryClip, &clip, first, parlando::OggOpenBounds);
        // Counted from the start of the clip, so the first page's bytes are included.
        walked = size_t(clip.at);
    });
    const double open = microsecondsPerRun([&] {
        // Tremor reads the first page itself, so its runs start at 0.
        clip.at = 0;
        OggVorbis_File vorbis;
        // Clearing is timed along with the open; without it each of the 2000 runs would leak an
        // open stream.
        if (ov_open_callbacks(&clip, &vorbis, nullptr, 0, testing_media::MemoryClipCallbacks) == 0) ov_clear(&vorbis);
    });
    std::printf("%-24s %s, %6zu header bytes: walk %7.2f us, Tremor's open %8.2f us\n", path.stem().c_str(),
                bounded ? "passes" : "refused", walked, walk, open);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) measure(argv[i]);
        return 0;
    }
    for (const char* name : TestClips)
        measure(fs::path(PARLANDO_SOURCE_DIR) / "tests/fixtures/ogg" / (std::string(name) + ".ogg"));
    return 0;
}
