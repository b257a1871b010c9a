#include "snapshots/frame_snapshots.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "firmware/dmac.h"
#include "game/info_overlay.h"
#include "game/supported_games.h"
#include "snapshots/frame_png.h"

namespace host {
namespace {

constexpr uint32_t FrameBufferBytes = 512 * ScreenHeight * 2;

bool intoFrameBuffer(const standin::DmaTransfer& transfer) {
    for (uint32_t base : parlando::FrameBufferAddresses)
        if (transfer.result == 0 && transfer.destination >= base && transfer.destination < base + FrameBufferBytes)
            return true;
    return false;
}

// The strip's pixels as drawn on this frame, or empty when the plug-in drew none.
std::string stripOnScreen() {
    bool drawn = false;
    for (const standin::DmaTransfer& transfer : standin::takeDmaTransfers()) drawn = drawn || intoFrameBuffer(transfer);
    if (!drawn) return {};
    const parlando::InfoOverlay& strip = parlando::infoOverlay;
    const uint32_t width = strip.width.get();
    std::string pixels = std::to_string(width) + ":";
    for (const auto& row : strip.image) pixels.append(reinterpret_cast<const char*>(row), width * 2);
    return pixels;
}

std::filesystem::path snapshotName(uint32_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", tick);
    return name;
}

}  // namespace

FrameSnapshots::FrameSnapshots(SnapshotPlan plan) : plan_(std::move(plan)) {}

FrameOutcome FrameSnapshots::afterFrame(uint32_t tick, uint32_t presentedFrameBuffer) {
    std::string strip = stripOnScreen();
    FrameOutcome outcome;
    outcome.stripChanged = strip != shownStrip_;
    outcome.stripShown = !strip.empty();
    outcome.stripWidth = outcome.stripShown ? parlando::infoOverlay.width.get() : 0;
    shownStrip_ = std::move(strip);
    if (plan_.folder.empty() || !(plan_.ticks.count(tick) != 0 || (plan_.onStripChange && outcome.stripChanged)))
        return outcome;
    outcome.saved = plan_.folder / snapshotName(tick);
    if (!saveFrameBufferPng(presentedFrameBuffer, outcome.saved))
        throw std::runtime_error("cannot write " + outcome.saved.string());
    return outcome;
}

}  // namespace host
