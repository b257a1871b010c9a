// Test helpers: temporary host folders served as the memory stick and the disc, and the bytes
// of clips and voice packs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "firmware/sysmem.h"
#include "test_files.h"

namespace testing_media {

namespace fs = std::filesystem;

// A canonical 44-byte-header PCM WAVE clip of 16-bit samples (interleaved when stereo).
std::string wavClip(uint16_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples);
// Samples that differ from frame to frame, so misplaced frames show.
std::vector<int16_t> rampSamples(uint32_t count, int16_t start = 1, int16_t step = 7);

inline constexpr const char* GameBlockName = "game";
inline constexpr uint32_t GameModuleBytes = 0x300000;

// The partition memory blocks besides the game module's.
std::vector<standin::MemoryBlock> pluginBlocks();

// A whole file read through the firmware's sceIo calls, or "<error>" when it does not open.
std::string readDeviceFile(const char* path);

// A memory stick and a disc in temporary folders, mounted on a freshly reset firmware, with
// the plug-in's module loaded and the game's main module (its sites as the game holds them:
// zero's for a disc that is neither game) loaded at `gameBase` now or by loadGame().
class Machine {
public:
    explicit Machine(const char* discId = "NPJH-50311", uint32_t gameBase = 0x08804000, bool gameLoaded = true);
    ~Machine();
    void loadGame();
    fs::path memoryStick() const { return folder_.path() / "ms0"; }
    fs::path disc() const { return folder_.path() / "disc0"; }
    // Host path of a memory stick path below "ms0:/".
    fs::path onStick(const std::string& path) const { return memoryStick() / path; }
    int startPlugin();  // module_start with the game module's uid
    static constexpr int32_t GameModuleUid = 0x4A1;
    static constexpr int32_t PluginModuleUid = 0x4B3;

private:
    TempFolder folder_;
    std::string discId_;
    uint32_t gameBase_;
};

}  // namespace testing_media
