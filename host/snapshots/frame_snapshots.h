// Frame buffer snapshots during a run: at chosen ticks, and whenever the on-screen strip changes
// (the first frame of each new message and the first frame without it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace host {

struct SnapshotPlan {
    std::filesystem::path folder;  // empty: no snapshots
    std::set<uint32_t> ticks;
    bool onStripChange = false;
};

class FrameSnapshots {
public:
    explicit FrameSnapshots(SnapshotPlan plan);

    // After every frame, once the frame hook has run: saves the frame buffer shown on the screen
    // as "frame-<tick>.png" when the plan asks for it. Returns the files written; throws
    // std::runtime_error when one cannot be written.
    std::vector<std::filesystem::path> afterFrame(uint32_t tick, uint32_t shownFrameBuffer);

private:
    SnapshotPlan plan_;
    std::string shownStrip_;  // what the strip looked like on the last frame; empty when absent
};

}  // namespace host
