/*
 * Turns a scenario script into a list of steps and plays them against a DialogGame. Parsing goes
 * line by line through a LineReader, which yields words, numbers, quoted texts and button sets,
 * and checks the syntax and ranges before any step runs. Playing checks what depends on the game's
 * state, such as whether a message is open. Errors from both halves carry the script's name and
 * line number.
 */
#include "game/scenario.h"

#include <cctype>
#include <map>
#include <sstream>

namespace game {
namespace {

constexpr uint32_t MaxCharactersPerFrame = 64;

// Names are in lower case because buttons() lowers each word before it looks it up.
const std::map<std::string, uint32_t> buttonBits = {
    {"select", 0x0001}, {"start", 0x0008}, {"up", 0x0010},     {"right", 0x0020},    {"down", 0x0040},
    {"left", 0x0080},   {"l", 0x0100},     {"r", 0x0200},      {"triangle", 0x1000}, {"circle", 0x2000},
    {"cross", 0x4000},  {"square", 0x8000},
};

// `wait` has one entry for three kinds of step; parseStep picks WaitClose or WaitText from the
// word that follows.
const std::map<std::string, StepKind> commandKinds = {
    {"message", StepKind::Message}, {"text", StepKind::Text},       {"command", StepKind::Command},
    {"close", StepKind::Close},     {"ticks", StepKind::Ticks},     {"hold", StepKind::Hold},
    {"release", StepKind::Release}, {"press", StepKind::Press},     {"wait", StepKind::WaitPage},
    {"speed", StepKind::Speed},
};

bool opensMessage(uint32_t code) { return code == 0x55 || code == 0x5C || code == 0x5D || code == 0x5E || code == 0x5F; }

class LineReader {
public:
    // The line is held by reference and must outlive the reader, while the place is copied because
    // callers pass a temporary.
    LineReader(const std::string& line, const std::string& where) : line_(line), where_(where) {}

    [[noreturn]] void fail(const std::string& message) const { throw ScenarioError(where_ + ": " + message); }

    bool atEnd() {
        skipBlanks();
        return at_ >= line_.size();
    }

    // Takes the next word only when it is `wanted`.
    bool nextWordIs(const char* wanted) {
        // Going back to the start when the word differs lets the caller read the same word again
        // as something else.
        const size_t start = at_;
        if (word() == wanted) return true;
        at_ = start;
        return false;
    }

    // Returns an empty string at the end of the line, which callers take as a missing word.
    std::string word() {
        skipBlanks();
        const size_t start = at_;
        while (at_ < line_.size() && !std::isspace(uint8_t(line_[at_]))) ++at_;
        return line_.substr(start, at_ - start);
    }

    uint32_t number(const char* what, uint32_t maximum) {
        const std::string text = word();
        if (text.empty()) fail(std::string("expected ") + what);
        size_t used = 0;
        unsigned long value = 0;
        try {
            // Base 0 accepts 0x55 as hexadecimal and reads a leading 0 as octal, so 010 is 8.
            value = std::stoul(text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        // The used length catches trailing characters: "12ab" stops after 2 of 4. The sign is
        // checked separately because stoul accepts "-1" and wraps it to a huge value. After an
        // exception used is 0, which never matches a non-empty text.
        if (used != text.size() || text[0] == '-' || value > maximum)
            fail(std::string("'") + text + "' is not a valid " + what);
        return uint32_t(value);
    }

    // A double-quoted text: \p is the page end byte 2, \xHH any byte, \\ and \" themselves.
    std::string quoted() {
        skipBlanks();
        if (at_ >= line_.size() || line_[at_] != '"') fail("expected a quoted text");
        std::string text;
        for (++at_; at_ < line_.size() && line_[at_] != '"'; ++at_) {
            if (line_[at_] != '\\') {
                text += line_[at_];
                continue;
            }
            // A backslash at the very end of the line leaves the loop with at_ at the line's size,
            // so it is reported below as an unclosed text.
            if (++at_ >= line_.size()) break;
            const char escaped = line_[at_];
            if (escaped == 'p') {
                text += '\x02';
            } else if (escaped == '\\' || escaped == '"') {
                text += escaped;
            } else if (escaped == 'x' && at_ + 2 < line_.size() && std::isxdigit(uint8_t(line_[at_ + 1])) &&
                       std::isxdigit(uint8_t(line_[at_ + 2]))) {
                // Exactly two digits are taken, so \x414 is the byte 0x41 followed by the
                // character 4. The loop's own increment then passes the second digit.
                text += char(std::stoul(line_.substr(at_ + 1, 2), nullptr, 16));
                at_ += 2;
            } else {
                fail(std::string("unknown escape \\") + escaped);
            }
        }
        if (at_ >= line_.size()) fail("the quoted text is not closed");
        // Moves past the closing quote, so that the check for leftovers at the end of the step
        // starts after it.
        ++at_;
        return text;
    }

    // Takes all the remaining words of the line, so nothing can follow the buttons in a step.
    // Naming a button twice changes nothing, as the bits are combined with OR.
    uint32_t buttons() {
        uint32_t bits = 0;
        while (!atEnd()) {
            std::string name = word();
            for (char& c : name) c = char(std::tolower(uint8_t(c)));
            const auto found = buttonBits.find(name);
            if (found == buttonBits.end()) fail("unknown button '" + name + "'");
            bits |= found->second;
        }
        if (bits == 0) fail("expected one or more buttons");
        return bits;
    }

private:
    void skipBlanks() {
        while (at_ < line_.size() && std::isspace(uint8_t(line_[at_]))) ++at_;
    }

    const std::string& line_;
    std::string where_;
    size_t at_ = 0;
};

ScenarioStep parseStep(LineReader& reader, int line) {
    const std::string command = reader.word();
    const auto found = commandKinds.find(command);
    if (found == commandKinds.end()) reader.fail("unknown step '" + command + "'");
    ScenarioStep step{found->second, line, 0, {}};
    switch (step.kind) {
        case StepKind::Message:
            step.number = reader.number("message command", 0xFF);
            if (!opensMessage(step.number)) reader.fail("a message opens with 0x55, 0x5C, 0x5D, 0x5E or 0x5F");
            step.text = reader.quoted();
            break;
        case StepKind::Text: step.text = reader.quoted(); break;
        case StepKind::Command: step.number = reader.number("script command", 0xFF); break;
        case StepKind::Close: break;
        case StepKind::Ticks: step.number = reader.number("frame count", 1'000'000); break;
        case StepKind::Hold:
        case StepKind::Press: step.number = reader.buttons(); break;
        case StepKind::Release:
            // When the word is not "all", the reader is back in front of it and buttons() reads it
            // as a name.
            step.number = reader.nextWordIs("all") ? ~0u : reader.buttons();
            break;
        case StepKind::WaitPage: {
            const std::string what = reader.word();
            if (what == "close") step.kind = StepKind::WaitClose;
            else if (what == "text") step.kind = StepKind::WaitText;
            else if (what != "page") reader.fail("wait for 'page', 'close' or 'text'");
            // The frame limit is optional: "wait page" waits up to 900 frames, "wait page 60" up
            // to 60.
            step.number = reader.atEnd() ? DefaultWaitFrames : reader.number("frame limit", 1'000'000);
            break;
        }
        case StepKind::Speed: step.number = reader.number("characters a frame", MaxCharactersPerFrame); break;
        default: break;
    }
    if (!reader.atEnd()) reader.fail("unexpected '" + reader.word() + "' at the end of the step");
    // number() checks an upper bound only, so zero has to be turned down here.
    if (step.kind == StepKind::Speed && step.number == 0) reader.fail("the text routine types at least 1 character a frame");
    return step;
}

template <typename Done>
void runFramesUntil(DialogGame& game, uint32_t limit, Done done, const std::string& where, const char* what) {
    // The condition is tested before each frame and once more after the last. With a limit of 3,
    // three frames run before the error; with 0, the step succeeds only if the condition already
    // holds.
    for (uint32_t frames = 0; !done(); ++frames) {
        if (frames == limit) throw ScenarioError(where + ": " + what + " within " + std::to_string(limit) + " frames");
        game.runFrame();
    }
}

void playStep(const ScenarioStep& step, DialogGame& game, const std::string& where) {
    // Read once before the step acts, so requireOpen judges the state the step found. It throws
    // before the action after the comma can run.
    const bool open = game.messageOpen();
    auto requireOpen = [&](bool wanted) {
        if (open != wanted) throw ScenarioError(where + (open ? ": a message is already open" : ": no message is open"));
    };
    switch (step.kind) {
        case StepKind::Message: requireOpen(false), game.openMessage(step.number, step.text); break;
        case StepKind::Text: requireOpen(true), game.addText(step.text); break;
        case StepKind::Command: game.scriptCommand(step.number); break;
        case StepKind::Close: requireOpen(true), game.closeMessage(); break;
        case StepKind::Ticks:
            for (uint32_t i = 0; i < step.number; ++i) game.runFrame();
            break;
        case StepKind::Hold: game.hold(step.number); break;
        case StepKind::Release: game.release(step.number); break;
        case StepKind::Press: game.press(step.number); break;
        case StepKind::WaitPage: {
            requireOpen(true);
            // Any change of the count ends the wait, and so does the message closing, since its
            // last page is then gone as well.
            const uint64_t left = game.pagesLeft();
            runFramesUntil(game, step.number, [&] { return !game.messageOpen() || game.pagesLeft() != left; }, where,
                           "the page was not left");
            break;
        }
        // No open message is required here: if none is open, the wait ends at once without running
        // a frame.
        case StepKind::WaitClose:
            runFramesUntil(game, step.number, [&] { return !game.messageOpen(); }, where, "the message did not close");
            break;
        case StepKind::WaitText:
            requireOpen(true);
            runFramesUntil(game, step.number, [&] { return game.textTyped(); }, where, "the text did not stop");
            break;
        case StepKind::Speed: game.setCharactersPerFrame(step.number); break;
    }
}

}  // namespace

Scenario parseScenario(const std::string& source, const std::string& name) {
    Scenario scenario{name, {}};
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline leaves the carriage return of a CRLF file in the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        LineReader reader(line, name + ":" + std::to_string(number));
        if (reader.atEnd()) continue;
        // atEnd() has found a character that is not blank, so first is a valid index. A # starts a
        // comment only as the first such character; later in a line it belongs to the step.
        const size_t first = line.find_first_not_of(" \t");
        if (line[first] == '#') continue;
        scenario.steps.push_back(parseStep(reader, number));
    }
    return scenario;
}

void playScenario(const Scenario& scenario, DialogGame& game) {
    for (const ScenarioStep& step : scenario.steps) {
        const std::string where = scenario.name + ":" + std::to_string(step.line);
        try {
            playStep(step, game, where);
        } catch (const GameFault& fault) {
            // A GameFault knows nothing of the script, so the place is added here. A ScenarioError
            // from playStep already has it and passes through unchanged.
            throw ScenarioError(where + ": " + fault.what());
        }
    }
}

}  // namespace game
