// Desktop: the plug-in's reports go to the subscribed observers.
#include <algorithm>
#include <mutex>
#include <vector>

#include "sys/desktop/observers.h"
#include "sys/observation.h"

namespace parlando::sys {
namespace {

// One lock covers both the list and the page, and it is held while observers run. It is not
// recursive, so an observer must not report, subscribe or unsubscribe from inside a call.
struct Observers {
    std::mutex lock;
    std::vector<PluginObserver*> subscribed;
    PageState page{};  // as last reported
};

// Built on first use, so a subscription made during static initialisation already finds it, and it
// outlives that subscription.
Observers& observers() {
    static Observers all;
    return all;
}

template <typename Report>
void tellEach(Report report) {
    Observers& all = observers();
    const std::lock_guard<std::mutex> guard(all.lock);
    for (PluginObserver* observer : all.subscribed) report(*observer);
}

}  // namespace

// Joining and hearing the stored page happen under one lock, so no page change falls between them.
// Before the first report that page is all zeros.
Subscription::Subscription(PluginObserver& observer) : observer_(observer) {
    Observers& all = observers();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.subscribed.push_back(&observer);
    observer.pageChanged(all.page);
}

// Waits for a report in progress; afterwards the observer is not called through this entry. An
// observer subscribed twice loses one entry.
Subscription::~Subscription() {
    Observers& all = observers();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.subscribed.erase(std::find(all.subscribed.begin(), all.subscribed.end(), &observer_));
}

void observeStartUp(const StartUpOutcome& outcome) {
    tellEach([&](PluginObserver& observer) { observer.startedUp(outcome); });
}

void observeVoiceRequest(const char* clipPath, uint32_t voiceId, int32_t volume) {
    tellEach([&](PluginObserver& observer) { observer.voiceRequested(clipPath, voiceId, volume); });
}

void observeClipOutcome(ClipOutcome outcome, uint32_t rate, int32_t result) {
    tellEach([&](PluginObserver& observer) { observer.clipOutcome(outcome, rate, result); });
}

// Stores the page even with no subscribers, for those that come later.
void observePage(const PageState& page) {
    Observers& all = observers();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.page = page;
    for (PluginObserver* observer : all.subscribed) observer->pageChanged(page);
}

void observeStrip(const StripPicture& picture) {
    tellEach([&](PluginObserver& observer) { observer.stripDrawn(picture); });
}

}  // namespace parlando::sys
