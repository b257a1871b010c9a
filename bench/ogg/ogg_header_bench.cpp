// What the walk of an "ogg" clip's comment and setup headers costs before Tremor is given the
// clip, beside what Tremor's own open of the same clip costs, both from memory.
//
//   ogg_header_bench [clip.ogg ...]     (default: the test clips)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "playback/ogg/ogg_open_bounds.h"
#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_walk.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int Runs = 2000;
const char* const TestClips[] = {"mono_22050", "stereo_48000", "stereo_44100_long", "stereo_44100_q10"};

struct MemoryClip {
    const std::string* bytes;
    size_t at;
};

size_t readMemory(void* into, size_t size, size_t count, void* source) {
    auto* clip = static_cast<MemoryClip*>(source);
    const size_t elements = std::min(count, (clip->bytes->size() - clip->at) / size);
    std::memcpy(into, clip->bytes->data() + clip->at, elements * size);
    clip->at += elements * size;
    return elements;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* clip = static_cast<MemoryClip*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(clip->at) : int64_t(clip->bytes->size());
    if (base + offset < 0 || base + offset > int64_t(clip->bytes->size())) return -1;
    clip->at = size_t(base + offset);
    return 0;
}

long tellMemory(void* source) { return long(static_cast<MemoryClip*>(source)->at); }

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
    bool bounded = parlando::readVorbisFirstPage(firstPage, uint32_t(bytes.size()), &first);
    const double walk = microsecondsPerRun([&] {
        MemoryClip clip{&bytes, parlando::VorbisFirstPageBytes};
        bounded = bounded && parlando::areVorbisHeadersBounded(readMemory, &clip, first, parlando::OggOpenBounds);
        walked = clip.at;
    });
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    const double open = microsecondsPerRun([&] {
        MemoryClip clip{&bytes, 0};
        OggVorbis_File vorbis;
        if (ov_open_callbacks(&clip, &vorbis, nullptr, 0, callbacks) == 0) ov_clear(&vorbis);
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
