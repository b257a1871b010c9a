// A whole discsplice run on an arbitrary image held in memory, with a fixed scenario folder: the
// directory trees, the file list, the mc1 files, the planning and the writes. The run must end with
// status 0 or 1 and let no exception out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "image_stream.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

// Writes that would make the image larger fail, as on a full disk, so no input makes the run
// place gigabytes.
constexpr std::uint64_t MaxImageBytes = 64u << 20;

class MemoryImage final : public discsplice::ImageStream {
public:
    explicit MemoryImage(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool length(std::uint64_t& bytes) override {
        bytes = bytes_.size();
        return true;
    }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return true;
    }
    bool read(std::uint8_t* bytes, std::size_t count) override {
        if (position_ + count > bytes_.size()) return false;
        std::memcpy(bytes, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool write(const std::uint8_t* bytes, std::size_t count) override {
        if (position_ + count > MaxImageBytes) return false;
        if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
        std::memcpy(bytes_.data() + position_, bytes, count);
        position_ += count;
        return true;
    }
    bool sync() override { return true; }
    bool close() override { return true; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::uint64_t position_ = 0;
};

void writeScenario(const fs::path& folder, const std::string& name, std::size_t size, char fill) {
    std::ofstream(folder / name, std::ios::binary) << std::string(size, fill);
}

// The names of the test images' records: one a sector and a bit, one of exactly two sectors'
// worth, one empty, and one that no record names.
const fs::path& scenarioFolder() {
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / ("discsplice-fuzz-" + std::to_string(getpid()));
        fs::create_directories(made);
        writeScenario(made, "a.bin", 2500, 'a');
        writeScenario(made, "b.bin", 4096, 'b');
        writeScenario(made, "c.bin", 0, 'c');
        writeScenario(made, "x.bin", 10, 'x');
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("discsplice-fuzz-" + std::to_string(getpid()))); });
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    std::ostringstream out;
    const int status = discsplice::run({"image.iso", scenarioFolder().string()}, out,
                                       [&image](const fs::path&) { return std::make_unique<MemoryImage>(image); });
    if (status != 0 && status != 1) {
        std::fprintf(stderr, "fuzz check failed: status %d\n", status);
        std::abort();
    }
    return 0;
}
