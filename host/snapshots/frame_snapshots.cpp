/*
 * Compares the strip drawn during each frame with that of the frame before, and saves a picture
 * when the plan asks for one. stripDrawn leaves its text under the lock; afterFrame takes it out
 * and compares it outside the lock.
 */
#include "snapshots/frame_snapshots.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "snapshots/frame_png.h"

namespace host {
namespace {

std::filesystem::path snapshotName(uint32_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", tick);
    return name;
}

}  // namespace

FrameSnapshots::FrameSnapshots(SnapshotPlan plan) : plan_(std::move(plan)), subscription_(*this) {}

// The strip's width and pixels, as one text that tells one picture from another.
void FrameSnapshots::stripDrawn(const parlando::sys::StripPicture& picture) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!picture.landed) return;
    drawnWidth_ = picture.width;
    // The width prefix keeps equal bytes of different widths apart, and makes even a strip without
    // rows non-empty, hence shown.
    drawnStrip_ = std::to_string(picture.width) + ":";
    for (uint32_t row = 0; row < picture.rows; ++row)
        drawnStrip_.append(reinterpret_cast<const char*>(picture.pixels + row * picture.rowStride), picture.width * 2);
}

FrameOutcome FrameSnapshots::afterFrame(uint32_t tick, uint32_t presentedFrameBuffer) {
    std::string strip;
    uint32_t width = 0;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // The swap leaves the drawn text empty, so a frame without a landed drawing counts as
        // having no strip. Drawn in frames 1 and 2 but not 3, a strip reports changed, unchanged,
        // changed.
        strip.swap(drawnStrip_);
        width = drawnWidth_;
    }
    FrameOutcome outcome;
    outcome.stripChanged = strip != shownStrip_;
    outcome.stripShown = !strip.empty();
    outcome.stripWidth = outcome.stripShown ? width : 0;
    shownStrip_ = std::move(strip);
    if (plan_.folder.empty() || !(plan_.ticks.count(tick) != 0 || (plan_.onStripChange && outcome.stripChanged)))
        return outcome;
    outcome.saved = plan_.folder / snapshotName(tick);
    if (!saveFrameBufferPng(presentedFrameBuffer, outcome.saved))
        throw std::runtime_error("cannot write " + outcome.saved.string());
    return outcome;
}

}  // namespace host
