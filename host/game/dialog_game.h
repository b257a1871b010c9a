// The game's dialog system as the stand-in plays it, frame by frame: script commands, a message
// whose text the text routine types a few bytes a frame, page ends that wait for Circle, page
// switches and the close, the player's buttons, the tick counter and the frame routine. Every
// step goes through the game's paths (so through the hooks once patched), and time passes
// through the stand-in's clock: one frame is one tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_module.h"
#include "game/game_paths.h"
#include "game/interpreter.h"
#include "game/message_window.h"
#include "game/plugin_watch.h"
#include "game/trace.h"

namespace game {

inline constexpr uint32_t ButtonCircle = 0x2000;

class DialogGame {
public:
    DialogGame(const GameModule& module, Trace& trace);
    DialogGame(const DialogGame&) = delete;
    DialogGame& operator=(const DialogGame&) = delete;

    // Script commands, run at once. A message command also opens a message with `text`.
    void scriptCommand(uint32_t code);
    void openMessage(uint32_t code, const std::string& text);
    void addText(const std::string& text);
    void closeMessage();

    // The player's buttons: held until released, or down for the next controller read only.
    void hold(uint32_t buttons);
    void release(uint32_t buttons);
    void press(uint32_t buttons);

    void setCharactersPerFrame(uint32_t characters) { charactersPerFrame_ = characters; }
    // Whether the game paints its picture (backdrop, window and text) each frame; a run that
    // saves no screen has no use for it.
    void setPaintsFrames(bool paints) { paintsFrames_ = paints; }

    // One frame: time moves on by a tick, the game counts it, reads the controller, acts on
    // Circle at a page end, types text and presents the frame.
    void runFrame();
    // Called at the end of every frame with the tick and the frame buffer the game presented.
    std::function<void(uint32_t tick, uint32_t frameBuffer)> onFramePresented;

    bool messageOpen() const { return messageOpen_; }
    bool atPageEnd() const { return messageOpen_ && waitingForConfirm_; }
    bool textTyped() const { return messageOpen_ && (waitingForConfirm_ || typed_ == text_.size()); }
    uint64_t pagesLeft() const { return pagesLeft_; }  // page switches so far
    uint64_t voiceRequests() const { return voiceRequests_; }
    uint64_t automaticPresses() const { return automaticPresses_; }
    uint32_t frame() const { return frame_; }

private:
    void observeHook(int site, const parlando::HookRegisters& entered, const parlando::HookRegisters& left);
    void settle();
    void reportClipOutcome();
    void writeText(const std::string& text);
    void typeText();
    uint32_t typeControlSequence(uint32_t at);
    std::string_view wordAhead(uint32_t at) const;
    void confirmPage();
    void paintFrame();

    // What a frame buffer holds of the game's picture, as painted into it last.
    struct PaintedPicture {
        bool painted = false;
        uint64_t dmaWrites = 0;  // standin::guestDmaWrites() then
        bool windowShown = false;
        std::vector<std::string> lines;
    };

    const GameModule& module_;
    Trace& trace_;
    PluginWatch watch_;
    Interpreter interpreter_;
    GamePaths paths_;

    uint32_t frame_ = 0;
    uint32_t held_ = 0;
    uint32_t pressedOnce_ = 0;
    uint32_t previousSeen_ = 0;

    bool messageOpen_ = false;
    std::string text_;
    uint32_t typed_ = 0;
    bool waitingForConfirm_ = false;
    uint32_t charactersPerFrame_ = 1;
    MessageWindow window_;
    bool paintsFrames_ = true;
    PaintedPicture painted_[2];  // one per frame buffer
    uint32_t messageSlot_ = 0;
    uint64_t pagesLeft_ = 0;
    uint64_t voiceRequests_ = 0;
    uint64_t automaticPresses_ = 0;
    bool requestOutstanding_ = false;  // the voice code hook asked for a clip: its outcome comes next
    bool awaitingChannel_ = false;     // the clip opened: the channel may still refuse its rate
    uint64_t requestsAtHook_ = 0;
    uint64_t takenAtHook_ = 0;
    uint64_t takenBefore_ = 0;
    uint64_t openedBefore_ = 0;
    uint64_t refusedBefore_ = 0;
};

}  // namespace game
