// clipcheck on arbitrary bytes: the same bytes serve as the voice pack to check and as the disc
// image whose scenarios name the clips, and the report is written both ways. Every clip judged
// must be an entry the pack's index holds, and the JSON document must hold no raw control byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clip_sets.h"
#include "little_endian.h"
#include "report.h"
#include "scenario_codes.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* reason) {
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

void check(bool holds, const char* reason) {
    if (!holds) fail(reason);
}

// One folder for the whole run, in memory where the system has it; removed when the run ends.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("clipcheck_fuzzer." + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~WorkFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

const fs::path& workFolder() {
    static const WorkFolder folder;
    return folder.path;
}

uint32_t entryCount(const uint8_t* data, size_t size) { return size < 4 ? 0 : byte_order::readLe32(data); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = workFolder() / "input.pak";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string error;
    const std::optional<clipcheck::ClipSet> set = clipcheck::checkClipSet(file, [](size_t, size_t) {}, error);
    check(set.has_value(), "a regular file was not taken as a pack");
    check(set->clips.size() <= entryCount(data, size), "more clips judged than the index holds");
    const std::optional<clipcheck::ScenarioCodes> codes = clipcheck::readScenarioCodes(file, error);
    check(codes || !error.empty(), "an image refused without a line");
    for (const bool json : {false, true}) {
        std::ostringstream out;
        clipcheck::writeReport({"input.pak", "input.pak", *set, codes}, json, out);
        if (!json) continue;
        for (const char c : out.str()) check(uint8_t(c) >= 0x20 || c == '\n', "a raw control byte in the JSON document");
    }
    return 0;
}
