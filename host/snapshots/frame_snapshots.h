// Frame buffer snapshots during a run: at chosen ticks, and whenever the on-screen strip changes
// (the first frame of each new message and the first frame without it). The strip is as the
// plug-in reports drawing it (sys/observation.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sys/desktop/observers.h"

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

class FrameSnapshots : public parlando::sys::PluginObserver {
public:
    explicit FrameSnapshots(SnapshotPlan plan);
    FrameSnapshots(const FrameSnapshots&) = delete;
    FrameSnapshots& operator=(const FrameSnapshots&) = delete;

    // After every frame, once the frame hook has run: tells what the strip did and saves the
    // frame buffer the game presented as "frame-<tick>.png" when the plan asks for it. Throws
    // std::runtime_error when the picture cannot be written.
    FrameOutcome afterFrame(uint32_t tick, uint32_t presentedFrameBuffer);

    void stripDrawn(const parlando::sys::StripPicture& picture) override;

private:
    SnapshotPlan plan_;
    std::string shownStrip_;  // what the strip looked like on the last frame; empty when absent
    std::mutex lock_;
    std::string drawnStrip_;  // the strip as drawn since the last frame; empty when not drawn
    uint32_t drawnWidth_ = 0;
    parlando::sys::Subscription subscription_;  // last: subscribed once the rest is there
};

}  // namespace host
