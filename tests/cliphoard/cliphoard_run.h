// Running the built cliphoard in a scratch folder and reading what it leaves behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

namespace cliphoard_test {

namespace fs = std::filesystem;
using testing_media::readFile;
using testing_media::writeFile;

struct RunResult {
    std::string out;
    int status;
};

enum class FileAccess {
    Normal,
    // Without the superuser's right to read any file, so permissions hold for root too.
    Restricted,
};

// True when CLIPHOARD_CMD runs a Windows build (it names a .exe file).
bool windowsProgram();

// Why FileAccess::Restricted cannot reach the program, or nothing when it does.
std::optional<std::string> restrictedAccessUnavailable();

// The program is taken from CLIPHOARD_CMD (a command prefix, e.g. "wine /path/cliphoard.exe")
// when set, else from the build's bin folder. `workDir` becomes its working directory.
RunResult runCliphoard(const fs::path& workDir, const std::vector<std::string>& args,
                       FileAccess access = FileAccess::Normal);

// Starts the program as runCliphoard does but with its output into a pipe, reads until `awaited`
// has come out or `deadline` has passed, and kills it: what it had printed by then.
std::string outputBeforeKill(const fs::path& workDir, const std::vector<std::string>& args,
                             const std::string& awaited, std::chrono::seconds deadline);

// A fresh folder under the system's temp folder, removed again with everything in it:
// clips() holds the clips, work() is where the packs go.
class ScratchFolder {
public:
    ScratchFolder();

    const fs::path& root() const { return folder_.path(); }
    fs::path clips() const { return root() / "clips"; }
    fs::path work() const { return root() / "work"; }

private:
    testing_media::TempFolder folder_;
};

std::vector<std::string> folderNames(const fs::path& folder);

// Bytes that differ from clip to clip, so a clip copied to the wrong place shows.
std::string clipBytes(uint32_t seed, size_t size);

// A clip path as the program prints it: the folder argument joined with the file name by the
// program's path separator.
std::string messagePath(const fs::path& folder, const std::string& fileName);

struct PackEntry {
    uint32_t voiceId;
    uint32_t offset;
    uint32_t size;
    bool operator==(const PackEntry&) const = default;
};

// A pack decoded field by field from its little-endian bytes.
struct Pack {
    uint32_t count = 0;
    std::string tag;  // all 4 bytes
    std::vector<PackEntry> entries;
    std::string bytes;  // the whole file
};

Pack readPack(const fs::path& path);

}  // namespace cliphoard_test
