/*
 * Plays a message window frame by frame, with all its state in the one object `dialog`. runFrame
 * drives it: it counts the tick, reads the buttons, lets a new Circle press leave a finished page,
 * types the next bytes, then paints and presents the picture. The functions that open, extend or
 * close a message and those that change the buttons edit the same state between frames.
 * setUpDialog has to run first, as it sets the typing speed and the routines the site code reports
 * to.
 */
#include "dialog.h"

#include <cstring>

#include "game_firmware.h"
#include "game_paths.h"
#include "scenario_file.h"
#include "trace.h"

namespace testgame {
namespace {

constexpr uint8_t PageEnd = 2;
constexpr uint8_t VoiceLetter = 'v';
// The buffers lie exactly one picture apart: 512 pixels * 272 rows * 2 bytes = 0x44000. A change
// to the stride or height must move the second address too.
constexpr uint32_t FrameBuffers[2] = {0x44000000, 0x44044000};
constexpr uint32_t FrameStride = 512;
constexpr uint32_t FrameHeight = 272;
constexpr int VblanksPerFrame = 2;

struct Dialog {
    uint32_t frame;
    // `held` lasts until released and `pressedOnce` for one frame; `previousSeen` is what
    // readController returned in the last frame.
    uint32_t held, pressedOnce, previousSeen;
    bool open;
    char text[TextCapacity];
    // `length` leaves out the closing NUL. `typed` is the index of the next byte to type and never
    // passes `length`.
    uint32_t length, typed;
    bool waitingForConfirm;
    uint32_t charactersPerFrame;
    uint32_t slot;
    // Counts the pages already left, not those remaining. It is not reset for a new message, so
    // callers compare it with an earlier value.
    uint32_t pagesLeft;
    uint32_t screenshotTicks[MaxScreenshots];
    uint32_t screenshotCount;
};

Dialog dialog{};

uint32_t address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

void traceNumber(const char* event, const char* key, uint32_t value) {
    const TraceField field = numberField(key, int32_t(value));
    trace(event, &field, 1);
}

void onSound(uint32_t sound, uint32_t volume) {
    const TraceField fields[] = {textField("sound", sound == SoundSwitch ? "switch" : "text"),
                                 numberField("volume", int32_t(volume))};
    trace("sound", fields, 2);
}

void onOwnVoice(uint32_t number) { traceNumber("own voice", "number", number); }

void setText(const char* text, uint32_t length) {
    if (length >= TextCapacity) length = TextCapacity - 1;
    std::memcpy(dialog.text, text, length);
    dialog.text[length] = 0;
    dialog.length = length;
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// "#", the digits the game parses into a number, and the control letter after them.
uint32_t typeControlSequence(uint32_t at) {
    // For "#12v" the loop skips "#", builds 12 and stops at "v"; the result is the index just
    // after the letter. Without digits the value stays 0.
    uint32_t value = 0;
    for (++at; at < dialog.length && isDigit(uint8_t(dialog.text[at])); ++at)
        value = value * 10 + uint32_t(dialog.text[at] - '0');
    // A control byte here is not consumed. A page end right after "#5" is therefore typed next, as
    // a page end.
    if (at >= dialog.length || uint8_t(dialog.text[at]) < 0x20) return at;
    const auto letter = uint8_t(dialog.text[at]);
    controlLetter(letter, address(dialog.text + at), value);
    if (siteRoutine(8) != 0 && letter == VoiceLetter) ownVoice(value);
    return at + 1;
}

void typeText() {
    bool drew = false;
    // The budget counts steps, not bytes: a whole control sequence costs one, the same as a single
    // character. A budget of 0 types nothing.
    for (uint32_t budget = dialog.charactersPerFrame;
         budget > 0 && dialog.typed < dialog.length && !dialog.waitingForConfirm; --budget) {
        const auto byte = uint8_t(dialog.text[dialog.typed]);
        const TextPath path = textByte(byte);
        if (path == TextPath::ControlSequence) {
            dialog.typed = typeControlSequence(dialog.typed);
            continue;
        }
        ++dialog.typed;
        if (path == TextPath::Character) {
            drew = true;
        } else if (byte == PageEnd) {
            // The page end is already counted as typed, so after the confirmation typing goes on
            // with the byte behind it.
            dialog.waitingForConfirm = true;
            trace("page end");
        }
    }
    // One sound a frame, however many characters were drawn; a frame with only control bytes or
    // sequences makes none.
    if (drew) textSound();
}

void confirmPage() {
    dialog.waitingForConfirm = false;
    ++dialog.pagesLeft;
    trace("page switch");
    pageSwitchSound();
    // Closes only when the page end was the last byte. A text without a final page end stays open
    // until closeMessage is called.
    if (dialog.typed >= dialog.length) closeMessage();
}

// The game's picture: a backdrop, and the message window while a message is open.
void paintFrame(uint32_t frameBuffer) {
    auto* pixels = reinterpret_cast<uint32_t*>(uintptr_t(frameBuffer));
    for (uint32_t row = 0; row < FrameHeight; ++row) {
        // A 5551 pixel with its top bit set, green 8 and red 4. Blue runs from 12 in row 0 to 12 +
        // 271 * 19 / 272 = 30 in the last row, within its five bits.
        const uint32_t sky = 0x8000 | (12 + row * 19 / FrameHeight) << 10 | 8 << 5 | 4;
        uint32_t* line = pixels + row * FrameStride / 2;
        const bool window = dialog.open && row >= 200 && row < 264;
        for (uint32_t pair = 0; pair < FrameStride / 2; ++pair) {
            // Each word holds two pixels, so the window covers pixels 16 to 463.
            const bool inWindow = window && pair >= 8 && pair < 8 + 224;
            line[pair] = inWindow ? 0x8C638C63u : (sky | sky << 16);
        }
    }
}

bool isScreenshotTick(uint32_t tick) {
    for (uint32_t i = 0; i < dialog.screenshotCount; ++i)
        if (dialog.screenshotTicks[i] == tick) return true;
    return false;
}

// "ms0:/SHOT" and the tick's digits.
void acknowledgementPath(uint32_t tick, char* path) {
    const char prefix[] = "ms0:/SHOT";
    std::memcpy(path, prefix, sizeof prefix - 1);
    // Ten digits hold the largest 32-bit tick, and the loop below writes at least one, so tick 0
    // gives "0". The digits come out last first and are copied back in reverse.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + tick % 10);
        tick /= 10;
    } while (tick != 0);
    char* at = path + sizeof prefix - 1;
    while (count > 0) *at++ = digits[--count];
    *at = 0;
}

// The emulator writes every screenshot to the same file; the next one waits until the stage has
// moved this one away. A stage that never answers leaves the emulator to its time limit.
void takeScreenshot(uint32_t tick) {
    sceIoDevctl(KernelEmulatorDevice, EmulatorEmitScreenshot, nullptr, 0, nullptr, 0);
    char path[24];
    acknowledgementPath(tick, path);
    for (;;) {
        const int fd = sceIoOpen(path, IoReadOnly, 0);
        if (fd >= 0) {
            sceIoClose(fd);
            return;
        }
        sceDisplayWaitVblankStart();
    }
}

}  // namespace

void setUpDialog() {
    dialog.charactersPerFrame = 1;
    gameRoutines.sound = onSound;
    gameRoutines.ownVoice = onOwnVoice;
}

void runScriptCommand(uint32_t code) {
    traceNumber("command", "command", code);
    scriptCommand(code);
}

void openMessage(uint32_t code, const char* text, uint32_t length) {
    traceNumber("message open", "command", code);
    scriptCommand(code);
    // The slots are used in a ring: the first message takes slot 1, and slot 15 is followed by 0.
    dialog.slot = (dialog.slot + 1) % MessageSlotCount;
    reinterpret_cast<uint32_t*>(uintptr_t(messageSlotsAddress()))[dialog.slot] = 1;
    dialog.open = true;
    dialog.waitingForConfirm = false;
    dialog.typed = 0;
    setText(text, length);
}

void addText(const char* text, uint32_t length) {
    // Keeps what fits and leaves a byte for the NUL: with 65530 bytes stored, 10 more are cut to
    // 5.
    if (dialog.length + length >= TextCapacity) length = TextCapacity - 1 - dialog.length;
    std::memcpy(dialog.text + dialog.length, text, length);
    dialog.length += length;
    dialog.text[dialog.length] = 0;
}

void closeMessage() {
    trace("message close");
    closeMessageSlot(dialog.slot);
    dialog.open = false;
    dialog.waitingForConfirm = false;
}

void holdButtons(uint32_t buttons) {
    dialog.held |= buttons;
    traceNumber("buttons", "held", dialog.held);
}

void releaseButtons(uint32_t buttons) {
    dialog.held &= ~buttons;
    traceNumber("buttons", "held", dialog.held);
}

void pressButtons(uint32_t buttons) {
    dialog.pressedOnce |= buttons;
    traceNumber("buttons", "pressed", buttons);
}

void setCharactersPerFrame(uint32_t characters) { dialog.charactersPerFrame = characters; }
void setScreenshotTicks(const uint32_t* ticks, uint32_t count) {
    if (count > MaxScreenshots) count = MaxScreenshots;
    std::memcpy(dialog.screenshotTicks, ticks, count * sizeof *ticks);
    dialog.screenshotCount = count;
}

void runFrame() {
    ++dialog.frame;
    // Set before anything else is traced, so that this frame's later lines carry the new tick.
    setTraceTick(countTick());
    const uint32_t player = dialog.held | dialog.pressedOnce;
    dialog.pressedOnce = 0;
    const uint32_t seen = readController(player);
    // Circle was seen though the player did not press it, so it was added on the way through the
    // site code.
    if ((seen & ButtonCircle) != 0 && (player & ButtonCircle) == 0) trace("auto press");
    // Only the change from up to down counts; a Circle held over many frames leaves one page.
    const bool confirmed = (seen & ButtonCircle) != 0 && (dialog.previousSeen & ButtonCircle) == 0;
    dialog.previousSeen = seen;
    // Confirming comes before typing, so the next page starts in this same frame, and a message
    // closed here types nothing more.
    if (confirmed && dialog.open && dialog.waitingForConfirm) confirmPage();
    if (dialog.open && !dialog.waitingForConfirm) typeText();
    const uint32_t frameBuffer = FrameBuffers[dialog.frame % 2];
    paintFrame(frameBuffer);
    presentFrame(dialog.frame, frameBuffer);
    for (int i = 0; i < VblanksPerFrame; ++i) sceDisplayWaitVblankStart();
    if (isScreenshotTick(traceTick())) takeScreenshot(traceTick());
}

bool messageOpen() { return dialog.open; }
// Also true at a page end in the middle of the text, where typing stops until Circle is pressed.
bool textTyped() { return dialog.open && (dialog.waitingForConfirm || dialog.typed == dialog.length); }
uint32_t pagesLeft() { return dialog.pagesLeft; }

}  // namespace testgame
