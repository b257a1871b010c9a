/*
 * Keeps the plug-in's latest reports and running counts behind one mutex. The observer callbacks
 * write under the lock, and the getters return copies made under it, so a reader on another thread
 * gets a consistent set of values and holds no reference into the object.
 */
#include "game/plugin_watch.h"

namespace game {
namespace {

using parlando::sys::ClipOutcome;

// sceAudio's answer to a reservation at a rate it does not play.
constexpr int32_t ErrorUnplayableRate = int32_t(0x8026000A);

}  // namespace

ClipCounts PluginWatch::counts() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return counts_;
}

VoiceRequestSeen PluginWatch::lastRequest() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return lastRequest_;
}

parlando::sys::PageState PluginWatch::page() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return page_;
}

void PluginWatch::voiceRequested(const char* clipPath, uint32_t voiceId, int32_t volume) {
    const std::lock_guard<std::mutex> guard(lock_);
    ++counts_.requested;
    // A null path becomes an empty optional, since a std::string cannot be built from null.
    lastRequest_ = {clipPath == nullptr ? std::nullopt : std::optional<std::string>(clipPath), voiceId, volume};
}

void PluginWatch::clipOutcome(ClipOutcome outcome, uint32_t rate, int32_t result) {
    const std::lock_guard<std::mutex> guard(lock_);
    // A refusal concerns a clip already counted as taken, so this branch returns before the
    // counters below. Refusals for other reasons than the rate are ignored.
    if (outcome == ClipOutcome::ChannelRefused) {
        if (result != ErrorUnplayableRate) return;
        ++counts_.rateRefused;
        counts_.lastRefusedRate = rate;
        return;
    }
    ++counts_.taken;
    if (outcome == ClipOutcome::Opened) ++counts_.opened;
}

void PluginWatch::pageChanged(const parlando::sys::PageState& page) {
    const std::lock_guard<std::mutex> guard(lock_);
    page_ = page;
}

}  // namespace game
