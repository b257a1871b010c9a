// The scenario format, and the game's own behaviour that scenarios rely on, played on the
// unpatched stand-in (no plug-in involved).
#include <gtest/gtest.h>

#include <sstream>

#include "firmware/guest_memory.h"
#include "game/dialog_game.h"
#include "game/scenario.h"
#include "game_fixture.h"

using game::Scenario;
using game::ScenarioError;
using game::StepKind;
using game::Title;

namespace {

// The input mixes what the parser must put up with: a comment, a blank line, a carriage return
// before the line feed, decimal and hexadecimal numbers, and button names in either letter case.
TEST(ScenarioFormat, ReadsEveryStep) {
    const Scenario scenario = game::parseScenario(
        "  # a comment\n"
        "\n"
        "message 0x5c \"A #12v\\pB\\x01\\\\\\\"\"\r\n"
        "text \"more\"\n"
        "command 18\n"
        "close\n"
        "ticks 0x10\n"
        "hold Square UP\n"
        "release all\n"
        "release circle\n"
        "press circle triangle\n"
        "wait page\n"
        "wait close 5\n"
        "wait text 7\n"
        "speed 3\n",
        "s");
    // Buttons are combined into one mask: Square 0x8000 and Up 0x0010 give 0x8010, Circle 0x2000
    // and Triangle 0x1000 give 0x3000, and "all" sets every bit. A wait without a number gets a
    // limit of 900; steps that carry no number hold 0.
    const std::vector<std::pair<StepKind, uint32_t>> expected = {
        {StepKind::Message, 0x5C}, {StepKind::Text, 0},          {StepKind::Command, 18},      {StepKind::Close, 0},
        {StepKind::Ticks, 16},     {StepKind::Hold, 0x8010},     {StepKind::Release, ~0u},     {StepKind::Release, 0x2000},
        {StepKind::Press, 0x3000}, {StepKind::WaitPage, 900},    {StepKind::WaitClose, 5},     {StepKind::WaitText, 7},
        {StepKind::Speed, 3}};
    ASSERT_EQ(scenario.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scenario.steps[i].kind, expected[i].first) << i;
        EXPECT_EQ(scenario.steps[i].number, expected[i].second) << i;
    }
    // Lines count from 1 and include comments and blank lines, so an error message points at the
    // line an editor shows.
    EXPECT_EQ(scenario.steps[0].line, 3);
    // \p turns into byte 2, while #12v stays as typed. The literal is split before B because C++
    // would otherwise read \x02B as a single escape.
    EXPECT_EQ(scenario.steps[0].text, "A #12v\x02" "B\x01\\\"");
    EXPECT_EQ(scenario.steps[1].text, "more");
}

// The cases sit on the limits: 256 is one more than a command byte holds, 65 characters a frame is
// one too many, and 0 has a message of its own. The source's name and the line come first in each
// message.
TEST(ScenarioFormat, NamesTheLineOfWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"ticks\n", "s:1: expected frame count"},
        {"ticks -3\n", "s:1: '-3' is not a valid frame count"},
        {"command 256\n", "s:1: '256' is not a valid script command"},
        {"\nhold\n", "s:2: expected one or more buttons"},
        {"press circle home\n", "s:1: unknown button 'home'"},
        {"message 0x55 \"open\n", "s:1: the quoted text is not closed"},
        {"message 0x55\n", "s:1: expected a quoted text"},
        {"text \"a\" \"b\"\n", "s:1: unexpected '\"b\"' at the end of the step"},
        {"wait forever\n", "s:1: wait for 'page', 'close' or 'text'"},
        {"speed 0\n", "s:1: the text routine types at least 1 character a frame"},
        {"speed 65\n", "s:1: '65' is not a valid characters a frame"},
        {"text \"\\x4\"\n", "s:1: unknown escape \\x"},
    };
    // A source that parses without an error reaches ADD_FAILURE, which isn't fatal, so the
    // remaining cases still run.
    for (const auto& [source, message] : cases) {
        try {
            game::parseScenario(source, "s");
            ADD_FAILURE() << source;
        } catch (const ScenarioError& error) {
            EXPECT_STREQ(error.what(), message) << source;
        }
    }
}

// The game alone: its text routine, page ends that wait for Circle to go down (a read without it
// must come between two presses), and the trace.
class UnpatchedGame : public testing::Test {
protected:
    // Plays the source to its end and returns the trace split into lines, without the sound
    // events. The stream belongs to the fixture and isn't emptied, so a second call in one test
    // would return the first run's lines as well.
    std::vector<std::string> play(const char* source) {
        game::DialogGame dialogGame(fixture.module, trace);
        game::playScenario(game::parseScenario(source, "s"), dialogGame);
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            if (line.find("\"sound\"") == std::string::npos) lines.push_back(line);
        return lines;
    }
    gametest::GameFixture fixture{Title::Zero};
    std::ostringstream out;
    // Declared after `out`, whose address it takes, so the stream is built before the trace and
    // outlives it.
    game::Trace trace{&out};
};

// Seven characters at 3 a frame reach the page end at tick 3. Circle has been down since tick 0,
// so nothing confirms the page during the next 5 ticks. Released at tick 8 and pressed at 9, it
// switches the page at 10.
TEST_F(UnpatchedGame, CircleHeldOverThePageEndDoesNotConfirmIt) {
    const auto lines = play(
        "speed 3\n"
        "message 0x55 \"abcdefg\\phi\\p\"\n"
        "hold circle\n"
        "wait text\n"
        "ticks 5\n"
        "release circle\n"
        "ticks 1\n"
        "press circle\n"
        "wait page 1\n"
        "wait text\n"
        "ticks 1\n"
        "press circle\n"
        "wait close 1\n");
    // 8192 is Circle, 0x2000. "hi" fits into one frame's 3 characters, so the second page end
    // comes in the same tick 10 as the switch. The last page's confirmation also closes the
    // message.
    const std::vector<std::string> expected = {
        R"({"tick":0,"event":"message open","command":85})",
        R"({"tick":0,"event":"buttons","held":8192})",
        R"({"tick":3,"event":"page end","chars":0,"textStartTick":0,"textDeadline":0,"voiceDeadline":0,"armed":0})",
        R"({"tick":8,"event":"buttons","held":0})",
        R"({"tick":9,"event":"buttons","pressed":8192})",
        R"({"tick":10,"event":"page switch"})",
        R"({"tick":10,"event":"page end","chars":0,"textStartTick":0,"textDeadline":0,"voiceDeadline":0,"armed":0})",
        R"({"tick":11,"event":"buttons","pressed":8192})",
        R"({"tick":12,"event":"page switch"})",
        R"({"tick":12,"event":"message close"})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(UnpatchedGame, AGameRoutineThatBreaksAKeptRegisterIsAFault) {
    game::Interpreter breaking;
    game::GamePaths paths(fixture.module, breaking);
    // s2 is a register that a called routine must preserve under the MIPS calling convention.
    // Flipping a bit changes it whatever it held, so the fault can't depend on the starting value.
    breaking.addNative(fixture.module.presentFrame, [](game::Cpu& cpu) { cpu.gpr[parlando::S2] ^= 1; });
    // The inner handler checks the message and throws again, because EXPECT_THROW itself looks
    // only at the type.
    EXPECT_THROW(
        {
            try {
                paths.presentFrame(0);
            } catch (const game::GameFault& fault) {
                EXPECT_STREQ(fault.what(), "the game's frame path: s2 was not kept");
                throw;
            }
        },
        game::GameFault);
}

}  // namespace
