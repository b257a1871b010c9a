/*
 * Plays the game's part in a dialogue, one frame per call of runFrame: the clock moves to the next
 * tick, the controller is read, a fresh Circle press leaves a finished page, text is typed and the
 * picture is presented. The text lies both in text_ and in guest memory at equal offsets, with
 * typed_ as the position reached. Hooks met on the way report to observeHook, and a voice request
 * seen there stays outstanding until reportClipOutcome finds that the watcher's count of taken
 * requests has moved.
 */
#include "game/dialog_game.h"

#include <algorithm>
#include <cctype>

#include "firmware/clock.h"
#include "firmware/dmac.h"
#include "firmware/guest_memory.h"
#include "game/dialog_state.h"

namespace game {
namespace {

using namespace parlando;

constexpr int SiteVoiceCode = 0, SiteTextSound = 1, SiteScriptCommand = 3, SiteTextCharacter = 4, SiteController = 5;
constexpr int SiteOriginalVoice = 8;
constexpr uint8_t LineBreak = 1;
constexpr uint8_t PageEnd = 2;
constexpr uint8_t VoiceLetter = 'v';
constexpr uint32_t MessageSlots = 16;

int64_t number(uint32_t value) { return int64_t(value); }

// The backdrop's rows from `top` to `bottom`, `width` pixels from `left`.
void paintBackdrop(uint16_t* pixels, uint32_t top, uint32_t bottom, uint32_t left, uint32_t width) {
    for (uint32_t row = top; row < bottom; ++row) {
        // The five bits from bit 10 start at 12 and reach at most 12 + 18 = 30, since row stays
        // below FrameHeight, so they cannot spill into bit 15.
        const auto sky = uint16_t(0x8000 | (12 + row * 19 / FrameHeight) << 10 | 8 << 5 | 4);
        std::fill_n(pixels + row * FrameStride + left, width, sky);
    }
}

}  // namespace

DialogGame::DialogGame(const GameModule& module, Trace& trace)
    : module_(module), trace_(trace), paths_(module, interpreter_) {
    paths_.onSound = [this](uint32_t sound, uint32_t volume) {
        trace_.write("sound", {{"sound", sound == SoundSwitch ? "switch" : "text"}, {"volume", number(volume)}});
    };
    paths_.heldButtons = [this] {
        const uint32_t buttons = held_ | pressedOnce_;
        pressedOnce_ = 0;
        return buttons;
    };
    paths_.onOwnVoice = [this](uint32_t voice) { trace_.write("own voice", {{"number", number(voice)}}); };
    interpreter_.setHookObservers(
        [this](int site) {
            if (site != SiteVoiceCode) return;
            const ClipCounts counts = watch_.counts();
            requestsAtHook_ = counts.requested;
            takenAtHook_ = counts.taken;  // the hook's request may be taken before it returns
        },
        [this](int site, const HookRegisters& entered, const HookRegisters& left) { observeHook(site, entered, left); });
}

// What a hook was given is read from the registers on entry, what it decided (volume, buttons)
// from those on leaving.
void DialogGame::observeHook(int site, const HookRegisters& entered, const HookRegisters& left) {
    const Trace::Field hook{"hook", siteName(site)};
    const Trace::Field at{"site", number(uint32_t(site))};
    switch (site) {
        case SiteVoiceCode:
            trace_.write("hook", {at, hook, {"letter", std::string(1, char(entered.gpr[A1]))}, {"number", number(entered.gpr[S3])}});
            break;
        case SiteTextSound: trace_.write("hook", {at, hook, {"volume", number(left.gpr[T0])}}); break;
        case SiteScriptCommand: trace_.write("hook", {at, hook, {"command", number(entered.gpr[V1])}}); break;
        case SiteTextCharacter:
            trace_.write("hook", {at, hook, {"byte", number(entered.gpr[V1])},
                                  {"path", entered.gpr[V0] == 0 ? "character" : "control"}});
            break;
        case SiteController: trace_.write("hook", {at, hook, {"buttons", number(left.gpr[A0])}}); break;
        default: trace_.write("hook", {at, hook}); break;
    }
    if (site != SiteVoiceCode || watch_.counts().requested == requestsAtHook_) return;
    const VoiceRequestSeen request = watch_.lastRequest();
    if (request.clipPath)
        trace_.write("voice request", {{"clipPath", *request.clipPath}, {"volume", request.volume}});
    else
        trace_.write("voice request", {{"voiceId", number(request.voiceId)}, {"volume", request.volume}});
    requestOutstanding_ = true;
    // The count from the hook's entry is used, not the present one. If it was 4 on entry and a
    // thread took the request before the hook returned, it is 5 by now; comparing with 5 would
    // leave this request outstanding until another one is taken.
    takenBefore_ = takenAtHook_;
    ++voiceRequests_;
}

// The plug-in's threads run at a higher priority than the game's: what a hook posted to them
// is done before the game goes on.
void DialogGame::settle() {
    standin::settleThreads();
    reportClipOutcome();
}

// What readThread made of the latest request, once it took it: it opens the clip or fails to,
// and a clip that opened may then find its rate refused by the audio channel. An open shows
// the ticks the engine stored, while the message may advance automatically.
void DialogGame::reportClipOutcome() {
    const ClipCounts counts = watch_.counts();
    if (requestOutstanding_ && counts.taken != takenBefore_) {
        requestOutstanding_ = false;
        // A taken request counts as opened only if the number of opened clips grew since the last
        // report; otherwise its open failed.
        awaitingChannel_ = counts.opened != openedBefore_;
        refusedBefore_ = counts.rateRefused;
        const sys::PageState page = watch_.page();
        const uint32_t start = page.voiceStartTick;
        if (!awaitingChannel_)
            trace_.write("clip failed");
        else if (page.dialogKind == 0 || start == TickPending || start == 0)
            trace_.write("clip opened");
        else
            trace_.write("clip opened", {{"voiceStartTick", number(start)}, {"voiceDeadline", number(page.voiceDeadline)}});
        openedBefore_ = counts.opened;
    }
    if (awaitingChannel_ && counts.rateRefused != refusedBefore_) {
        awaitingChannel_ = false;
        trace_.write("clip rate refused", {{"rate", number(counts.lastRefusedRate)}});
    }
}

void DialogGame::scriptCommand(uint32_t code) {
    trace_.write("command", {{"command", number(code)}});
    paths_.scriptCommand(code);
}

void DialogGame::openMessage(uint32_t code, const std::string& text) {
    trace_.write("message open", {{"command", number(code)}});
    paths_.scriptCommand(code);
    // The slots form a ring, so slot 0 follows slot 15. Each has a word of its own, slot 15's at
    // offset 60, and closeMessage passes on the number chosen here.
    messageSlot_ = (messageSlot_ + 1) % MessageSlots;
    standin::guestStoreWord(module_.messageSlots + 4 * messageSlot_, 1);
    messageOpen_ = true;
    waitingForConfirm_ = false;
    typed_ = 0;
    text_.clear();
    window_.clear();
    writeText(text);
}

// typed_ is left alone, so typing goes on from the position reached in the longer text.
void DialogGame::addText(const std::string& text) { writeText(text_ + text); }

void DialogGame::writeText(const std::string& text) {
    // A text of exactly TextBufferSize bytes is refused too, because the closing zero needs the
    // last byte. The check comes before text_ and the guest buffer are touched.
    if (text.size() >= TextBufferSize) throw GameFault("a message's text is longer than the game's text buffer");
    text_ = text;
    std::copy(text_.begin(), text_.end(), standin::guestBytes(module_.textBuffer, TextBufferSize));
    standin::guestBytes(module_.textBuffer, TextBufferSize)[text_.size()] = 0;
}

void DialogGame::closeMessage() {
    trace_.write("message close");
    paths_.closeMessage(messageSlot_);
    window_.clear();
    messageOpen_ = false;
    waitingForConfirm_ = false;
}

void DialogGame::hold(uint32_t buttons) {
    held_ |= buttons;
    trace_.write("buttons", {{"held", number(held_)}});
}

void DialogGame::release(uint32_t buttons) {
    held_ &= ~buttons;
    trace_.write("buttons", {{"held", number(held_)}});
}

// Unlike held buttons, these last for one controller read: the heldButtons callback clears them as
// it hands them over.
void DialogGame::press(uint32_t buttons) {
    pressedOnce_ |= buttons;
    trace_.write("buttons", {{"pressed", number(buttons)}});
}

void DialogGame::runFrame() {
    ++frame_;
    standin::advanceToNextTick();
    trace_.setTick(paths_.countTick());
    reportClipOutcome();
    // Must be taken before the controller read, which uses up pressedOnce_; afterwards the
    // player's own press would be traced as an automatic one.
    const uint32_t player = held_ | pressedOnce_;
    const uint32_t seen = paths_.readController();
    if ((seen & ButtonCircle) != 0 && (player & ButtonCircle) == 0) {
        trace_.write("auto press");
        ++automaticPresses_;
    }
    // Only the change from up to down confirms: Circle seen in three frames running leaves one
    // page, not three.
    const bool confirmed = (seen & ButtonCircle) != 0 && (previousSeen_ & ButtonCircle) == 0;
    previousSeen_ = seen;
    // Confirming comes before typing, so the next page starts in this same frame, while a page end
    // reached below needs a new press in a later frame.
    if (confirmed && atPageEnd()) confirmPage();
    if (messageOpen_ && !waitingForConfirm_) typeText();
    if (paintsFrames_) paintFrame();
    paths_.presentFrame(frame_);
    if (onFramePresented) onFramePresented(trace_.tick(), FrameBuffers[frame_ % 2]);
}

void DialogGame::typeText() {
    bool drew = false;
    // The budget counts steps, not drawn letters: a line break costs one, and so does a whole
    // control sequence. With a budget of 3, "#12vAb" is typed completely in one frame.
    for (uint32_t budget = charactersPerFrame_; budget > 0 && typed_ < text_.size() && !waitingForConfirm_; --budget) {
        const auto byte = uint8_t(text_[typed_]);
        const TextPath path = paths_.textByte(byte);
        if (path == TextPath::ControlSequence) {
            typed_ = typeControlSequence(typed_);
            continue;
        }
        ++typed_;
        if (path == TextPath::Character) {
            // typed_ has already moved on, so for the "H" of "Hello you" the window is given
            // "ello" as the rest of the word.
            window_.type(byte, wordAhead(typed_));
            drew = true;
        } else if (byte == LineBreak) {
            window_.breakLine();
        } else if (byte == PageEnd) {
            waitingForConfirm_ = true;
            const sys::PageState page = watch_.page();
            trace_.write("page end", {{"chars", number(page.charCount)},
                                      {"textStartTick", number(page.textStartTick)},
                                      {"textDeadline", number(page.textDeadline)},
                                      {"voiceDeadline", number(page.voiceDeadline)},
                                      {"armed", number(page.autoAdvanceArmed)}});
        }
    }
    // The sound path runs once per frame however many characters were drawn, and not at all for a
    // frame of breaks and control sequences.
    if (!drew) return;
    paths_.textSound();
}

// The rest of the word from `at`: it ends at a space, a control byte or a voice code.
std::string_view DialogGame::wordAhead(uint32_t at) const {
    const std::string_view rest = std::string_view(text_).substr(at);
    // The cast matters where char is signed: bytes from 0x80 up would be negative, compare as
    // below a space and cut the word short.
    const size_t end = std::find_if(rest.begin(), rest.end(), [](char c) { return uint8_t(c) <= ' ' || c == '#'; }) -
                       rest.begin();
    return rest.substr(0, end);
}

// "#", the digits the game parses into a number, and the control letter after them.
uint32_t DialogGame::typeControlSequence(uint32_t at) {
    // For "#12v" at position 5 the digits give 12, the letter is at 8 and 9 is returned. Without
    // digits the value stays 0.
    uint32_t value = 0;
    ++at;
    for (; at < text_.size() && std::isdigit(uint8_t(text_[at])); ++at) value = value * 10 + uint32_t(text_[at] - '0');
    // A sequence without its letter reaches no control path. The byte that ended it is not
    // consumed, so typeText still handles a line break or page end there.
    if (at >= text_.size() || uint8_t(text_[at]) < 0x20) return at;
    const auto letter = uint8_t(text_[at]);
    paths_.controlLetter(letter, module_.textBuffer + at, value);
    settle();
    if (module_.site[SiteOriginalVoice] != 0 && letter == VoiceLetter) {
        paths_.ownVoice(value);
    }
    return at + 1;
}

void DialogGame::confirmPage() {
    waitingForConfirm_ = false;
    ++pagesLeft_;
    window_.clear();
    trace_.write("page switch");
    paths_.pageSwitchSound();
    settle();
    // A page end as the last byte leaves typed_ equal to the text's size, and the message closes.
    // If text follows, the message stays open and typing resumes there.
    if (typed_ >= text_.size()) closeMessage();
}

// The game's picture: a backdrop, and the message window with its text while a message is open.
// Each frame buffer keeps what was painted into it, and only what changed is painted again: all
// of it once anything may have been copied into guest memory since (the plug-in's strip), else
// the window's area when the window changed.
void DialogGame::paintFrame() {
    auto* pixels = reinterpret_cast<uint16_t*>(standin::guestBytes(FrameBuffers[frame_ % 2], FrameStride * FrameHeight * 2));
    PaintedPicture& painted = painted_[frame_ % 2];
    const uint64_t dmaWrites = standin::guestDmaWrites();
    if (!painted.painted || painted.dmaWrites != dmaWrites)
        paintBackdrop(pixels, 0, FrameHeight, 0, FrameStride);
    else if (painted.windowShown != messageOpen_ || painted.lines != window_.lines())
        paintBackdrop(pixels, WindowTop, WindowTop + WindowHeight, WindowLeft, WindowWidth);
    else
        return;
    if (messageOpen_) window_.paint(pixels);
    // The record belongs to this buffer alone. A change of the window is therefore painted in two
    // successive frames, once into each buffer.
    painted = {true, dmaWrites, messageOpen_, window_.lines()};
}

}  // namespace game
