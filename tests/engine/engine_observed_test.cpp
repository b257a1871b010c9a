// What a watcher on the desktop learns of the engine's requests (sys/observation.h): each
// request it accepts, and what readThread made of each one, with the page as it left it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_rig.h"
#include "game/dialog_state.h"
#include "sys/desktop/observers.h"

using namespace engine_rig;
using parlando::sys::ClipOutcome;

namespace {

// Turns each request and outcome into one line of text, so a test can compare the whole sequence
// at once. Page changes are not listed: page holds just the latest one.
struct Recorder : parlando::sys::PluginObserver {
    std::vector<std::string> reports;
    parlando::sys::PageState page{};

    void voiceRequested(const char* clipPath, uint32_t voiceId, int32_t volume) override {
        // A null path means a clip of the pack, which is named by its id: request 1 at 80.
        reports.push_back("request " + (clipPath != nullptr ? std::string(clipPath) : std::to_string(voiceId)) + " at " +
                          std::to_string(volume));
    }
    void clipOutcome(ClipOutcome outcome, uint32_t rate, int32_t result) override {
        // Indexed by the outcome's number, so the names must stay in the order of ClipOutcome.
        const char* names[] = {"opened", "failed", "refused"};
        // The cast shows a negative result as an unsigned number: -2144993270 is reported as
        // 2149974026.
        reports.push_back(std::string(names[int(outcome)]) + " " + std::to_string(rate) + " " +
                          std::to_string(uint32_t(result)));
    }
    void pageChanged(const parlando::sys::PageState& changed) override { page = changed; }
};

class Observed : public EngineRig {
protected:
    void SetUp() override {
        EngineRig::SetUp();
        usePack({{1, wavClip(2, 22050, stereoFrames(30000))}});
        writeStickFile("PSP/parlando/zero/wav/v9.wav", wavClip(2, 44000, stereoFrames(5000)));
        ASSERT_TRUE(parlando::startPlayback());
    }
};

TEST_F(Observed, EachRequestIsReportedWithWhatReadThreadMadeOfIt) {
    Recorder recorder;
    // Declared after the recorder, so it is destroyed first and does not outlive the observer it
    // was given.
    const parlando::sys::Subscription subscription(recorder);
    // With kind 0 no deadline is stored when a clip opens, and the check below would fail.
    parlando::dialogState.dialogKind.set(0x55);
    requestPacked(1, 80);
    runTicks(20);
    EXPECT_NE(recorder.page.voiceDeadline, 0u) << "the clip opened: its deadline is stored";
    EXPECT_EQ(recorder.page.voiceStartTick, parlando::dialogState.voiceStartTick.get());
    EXPECT_EQ(recorder.page.voiceDeadline, parlando::dialogState.voiceDeadline.get());
    // No file v404.wav was written, so the open fails.
    requestLoose("ms0:/PSP/parlando/zero/wav/v404.wav");
    runTicks(20);
    EXPECT_EQ(recorder.page.voiceStartTick, 0u) << "a line whose clip failed goes on without a voice";
    requestLoose("ms0:/PSP/parlando/zero/wav/v9.wav");
    runTicks(20);
    EXPECT_EQ(recorder.page.voiceStartTick, parlando::TickPending) << "accepted but silent";
    // With neither a path nor an id the request is turned down, and the list below has no line for
    // it.
    EXPECT_FALSE(parlando::requestVoice({nullptr, 0, 100, nullptr}));
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{
                                    "request 1 at 80",
                                    "opened 22050 0",
                                    "request ms0:/PSP/parlando/zero/wav/v404.wav at 100",
                                    "failed 0 0",
                                    "request ms0:/PSP/parlando/zero/wav/v9.wav at 100",
                                    "opened 44000 0",
                                    "refused 44000 2149974026",
                                }));
}

}  // namespace
