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

struct FrameOutcome {
    bool stripChanged = false;  // a new strip appeared, or the strip went away
    bool stripShown = false;
    uint32_t stripWidth = 0;
    std::filesystem::path saved;  // empty: no snapshot of this frame
};

class FrameSnapshots {
public:
    explicit FrameSnapshots(SnapshotPlan plan);

    // After every frame, once the frame hook has run: tells what the strip did and saves the
    // frame buffer the game presented as "frame-<tick>.png" when the plan asks for it. Throws
    // std::runtime_error when the picture cannot be written.
    FrameOutcome afterFrame(uint32_t tick, uint32_t presentedFrameBuffer);

private:
    SnapshotPlan plan_;
    std::string shownStrip_;  // what the strip looked like on the last frame; empty when absent
};

}  // namespace host
