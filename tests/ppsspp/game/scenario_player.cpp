// Plays the scenario on the disc step by step; a step that cannot be done ends the run with an
// "error" line naming the step's line, as the desktop run stops there.
#include "scenario_player.h"

#include "dialog.h"
#include "game_firmware.h"
#include "scenario_file.h"
#include "trace.h"

namespace testgame {
namespace {

// A longer file is read only up to this size, and the missing part then shows up as a file cut
// short.
constexpr uint32_t ScenarioCapacity = 0x40000;

alignas(4) uint8_t scenarioBytes[ScenarioCapacity];

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool take(uint32_t* word) {
        // On a short rest neither the word nor the position changes.
        if (end - at < 4) return false;
        *word = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        at += 4;
        return true;
    }
};

void fail(uint32_t line, const char* why) {
    const TraceField fields[] = {numberField("line", int32_t(line)), textField("error", why)};
    trace("error", fields, 2);
}

// `done` is tested before each frame and once more after the last: a limit of 3 runs at most 3
// frames, and a condition that already holds runs none.
template <typename Done>
bool runFramesUntil(uint32_t limit, Done done) {
    for (uint32_t frames = 0; !done(); ++frames) {
        if (frames == limit) return false;
        runFrame();
    }
    return true;
}

// Returns null when the step was done, otherwise the reason for the "error" line. `number` depends
// on the kind: a command code, a count of frames, button bits, a frame limit or the typing speed.
const char* playStep(StepKind kind, uint32_t number, const char* text, uint32_t length) {
    const bool open = messageOpen();
    switch (kind) {
        case StepKind::Message:
            if (open) return "a message is already open";
            openMessage(number, text, length);
            return nullptr;
        case StepKind::Text:
            if (!open) return "no message is open";
            addText(text, length);
            return nullptr;
        case StepKind::Command: runScriptCommand(number); return nullptr;
        case StepKind::Close:
            if (!open) return "no message is open";
            closeMessage();
            return nullptr;
        case StepKind::Ticks:
            for (uint32_t i = 0; i < number; ++i) runFrame();
            return nullptr;
        case StepKind::Hold: holdButtons(number); return nullptr;
        case StepKind::Release: releaseButtons(number); return nullptr;
        case StepKind::Press: pressButtons(number); return nullptr;
        case StepKind::WaitPage: {
            if (!open) return "no message is open";
            const uint32_t left = pagesLeft();
            // Closing counts as leaving the page too, since confirming the last page closes the
            // message.
            return runFramesUntil(number, [&] { return !messageOpen() || pagesLeft() != left; }) ? nullptr
                                                                                                 : "the page was not left";
        }
        case StepKind::WaitClose:
            // Succeeds at once when no message is open, unlike the other two waits, which report
            // that as an error.
            return runFramesUntil(number, [] { return !messageOpen(); }) ? nullptr : "the message did not close";
        case StepKind::WaitText:
            if (!open) return "no message is open";
            return runFramesUntil(number, [] { return textTyped(); }) ? nullptr : "the text did not stop";
        case StepKind::Speed: setCharactersPerFrame(number); return nullptr;
    }
    // Reached when the file holds a kind outside the enum, because the word is cast without a
    // check.
    return "unknown step";
}

// A failed open, a failed read and an empty file all give 0, so the caller finds no magic word and
// reports one error for them.
uint32_t readScenario() {
    const int fd = sceIoOpen(ScenarioPath, IoReadOnly, 0);
    if (fd < 0) return 0;
    const int bytes = sceIoRead(fd, scenarioBytes, ScenarioCapacity);
    sceIoClose(fd);
    return bytes > 0 ? uint32_t(bytes) : 0;
}

}  // namespace

bool playScenarioFromDisc() {
    Reader reader{scenarioBytes, scenarioBytes + readScenario()};
    uint32_t magic = 0, screenshots = 0, steps = 0;
    uint32_t screenshotTicks[MaxScreenshots];
    // The count is checked before any tick is stored, which keeps the loop below inside the array.
    bool whole = reader.take(&magic) && magic == ScenarioMagic && reader.take(&screenshots) &&
                 screenshots <= MaxScreenshots;
    for (uint32_t i = 0; whole && i < screenshots; ++i) whole = reader.take(&screenshotTicks[i]);
    if (!whole || !reader.take(&steps)) {
        fail(0, "no scenario on the disc");
        return false;
    }
    // Has to come before the steps, as they run the frames that are compared with these ticks.
    setScreenshotTicks(screenshotTicks, screenshots);
    for (uint32_t step = 0; step < steps; ++step) {
        uint32_t kind = 0, number = 0, line = 0, length = 0;
        if (!reader.take(&kind) || !reader.take(&number) || !reader.take(&line) || !reader.take(&length) ||
            uint32_t(reader.end - reader.at) < length) {
            fail(0, "the scenario file is cut short");
            return false;
        }
        const char* text = reinterpret_cast<const char*>(reader.at);
        // Skips the padding to a whole word: a length of 5 moves on by 8, 4 by 4 and 0 by nothing.
        // playStep still gets the unpadded length.
        reader.at += (length + 3) & ~3u;
        if (const char* why = playStep(StepKind(kind), number, text, length)) {
            fail(line, why);
            return false;
        }
    }
    return true;
}

}  // namespace testgame
