// The desktop's watchers of the plug-in: every report of sys/observation.h reaches each
// subscribed PluginObserver, on the thread of the plug-in that made it, one report at a time.
// An observer keeps what it needs; what it is handed is valid only during the call.
#pragma once

#include <cstdint>

#include "sys/observation.h"

namespace parlando::sys {

class PluginObserver {
public:
    virtual void startedUp(const StartUpOutcome&) {}
    virtual void voiceRequested(const char* /*clipPath*/, uint32_t /*voiceId*/, int32_t /*volume*/) {}
    virtual void clipOutcome(ClipOutcome /*outcome*/, uint32_t /*rate*/, int32_t /*result*/) {}
    virtual void pageChanged(const PageState&) {}
    virtual void stripDrawn(const StripPicture&) {}

protected:
    ~PluginObserver() = default;
};

// Subscribes `observer` for the subscription's lifetime; it is told the page as it stands first.
class Subscription {
public:
    explicit Subscription(PluginObserver& observer);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    PluginObserver& observer_;
};

}  // namespace parlando::sys
