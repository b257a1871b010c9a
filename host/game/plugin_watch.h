// What the plug-in reported of its voice requests and its page, as the game stand-in's trace
// needs it (sys/observation.h): counted and kept as the plug-in reports them, on whichever of
// its threads, and read by the game's thread between frames and after hooks.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "sys/desktop/observers.h"

namespace game {

struct ClipCounts {
    uint64_t requested;     // requests the engine accepted
    uint64_t taken;         // requests readThread took and opened or failed to open
    uint64_t opened;        // clips that opened with a sample rate
    uint64_t rateRefused;   // opened clips whose rate the audio channel refused
    uint32_t lastRefusedRate;
};

struct VoiceRequestSeen {
    std::optional<std::string> clipPath;  // loose mode
    uint32_t voiceId = 0;                 // pack mode
    int32_t volume = 0;
};

class PluginWatch : public parlando::sys::PluginObserver {
public:
    PluginWatch() : subscription_(*this) {}
    PluginWatch(const PluginWatch&) = delete;
    PluginWatch& operator=(const PluginWatch&) = delete;

    ClipCounts counts() const;
    VoiceRequestSeen lastRequest() const;
    parlando::sys::PageState page() const;

    void voiceRequested(const char* clipPath, uint32_t voiceId, int32_t volume) override;
    void clipOutcome(parlando::sys::ClipOutcome outcome, uint32_t rate, int32_t result) override;
    void pageChanged(const parlando::sys::PageState& page) override;

private:
    mutable std::mutex lock_;
    ClipCounts counts_{};
    VoiceRequestSeen lastRequest_;
    parlando::sys::PageState page_{};
    parlando::sys::Subscription subscription_;  // last: subscribed once the rest is there
};

}  // namespace game
