// The hooks' rules, reached through the game's own paths of the stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"
#include "firmware/guest_memory.h"
#include "game/dialog_state.h"
#include "game/hooks.h"
#include "game/voice_request.h"
#include "game_fixture.h"

using namespace parlando;
using game::Title;
using gametest::GameFixture;

namespace {

constexpr uint32_t Circle = 0x2000;

// Types a page's text through the text character site, as the game's text routine does; a
// voice code "#digits<letter>" goes to the voice code site with the number the game parsed.
void typeText(GameFixture& f, const char* text) {
    const uint32_t start = f.writeText(text);
    for (uint32_t at = start; standin::guestBytes(at, 1)[0] != 0; ++at) {
        const uint8_t byte = standin::guestBytes(at, 1)[0];
        // Any other result means the byte needs no further work here; only a control sequence has
        // digits and a letter to consume.
        if (f.paths.textByte(byte) != game::TextPath::ControlSequence) continue;
        // Stays 0 when no digits follow, as in "#v". It is unsigned 32-bit, so eleven or more
        // digits can wrap around, while the bytes in guest memory keep every digit.
        uint32_t number = 0;
        while (std::isdigit(standin::guestBytes(at + 1, 1)[0])) number = number * 10 + (standin::guestBytes(++at, 1)[0] - '0');
        // Steps from the last digit to the letter. The loop's own increment then passes the
        // letter, so it is not typed as text.
        ++at;
        f.paths.controlLetter(standin::guestBytes(at, 1)[0], at, number);
    }
}

class Hooks : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so every Hooks test starts freshly patched, in
    // pack mode.
    void SetUp() override { f.patch(); }
    GameFixture f{Title::Zero};
};

// Guest memory already holds 500, yet readTick gives 0 because the counter is not known until its
// site has run. A character typed before that gets start tick 0. One pass then raises the counter
// to 501, which is what readTick returns.
TEST_F(Hooks, TickReadsZeroUntilTheTickCounterSiteRan) {
    standin::guestStoreWord(f.module.tickCounter, 500);
    EXPECT_EQ(readTick(), 0u);
    f.paths.scriptCommand(0x55);
    typeText(f, "a");
    EXPECT_EQ(dialogState.textStartTick.get(), 0u);
    f.passTicks(1);
    EXPECT_EQ(readTick(), 501u);
}

// The worked example: 40 characters from tick 1000 give 1096; the clip's deadline is 1092.
TEST_F(Hooks, PressesCircleAtTheFirstReadAtOrAfterBothDeadlines) {
    f.paths.scriptCommand(0x55);
    f.passTicks(1000);
    // The closing \x02 ends the page: it arms the press and fixes the deadline, and is not among
    // the 40 counted characters.
    typeText(f, "0123456789012345678901234567890123456789\x02");
    EXPECT_EQ(dialogState.charCount.get(), 40u);
    EXPECT_EQ(dialogState.textStartTick.get(), 1000u);
    EXPECT_EQ(dialogState.textDeadline.get(), 1096u);
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 1u);
    // The test sets the clip's ticks itself instead of playing a clip.
    dialogState.voiceStartTick.set(1002);
    dialogState.voiceDeadline.set(1092);
    // Reads at ticks 1000 to 1095 must not press. From 1092 on the clip's deadline has passed, so
    // there only the text's 1096 still holds the press back.
    for (uint32_t tick = 1000; tick < 1096; ++tick) {
        ASSERT_EQ(f.paths.readController() & Circle, 0u) << tick;
        f.passTicks(1);
    }
    EXPECT_EQ(f.paths.readController() & Circle, Circle);
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 0u);
    // The press disarms the page, so a second read at the same tick sees no Circle. Without that,
    // one page would press on every later read.
    EXPECT_EQ(f.paths.readController() & Circle, 0u);
}

TEST_F(Hooks, WaitsForTheVoiceDeadlineWhenItIsLater) {
    f.paths.scriptCommand(0x5C);
    typeText(f, "ab\x02");
    // While the clip's ticks are pending, no press comes, even at tick 300.
    dialogState.voiceStartTick.set(TickPending);
    dialogState.voiceDeadline.set(TickPending);
    f.passTicks(300);
    EXPECT_EQ(f.paths.readController() & Circle, 0u);
    dialogState.voiceStartTick.set(250);
    // One tick past the current 300: the read at 300 still waits, and the read at 301 presses,
    // since reaching the deadline is enough.
    dialogState.voiceDeadline.set(301);
    EXPECT_EQ(f.paths.readController() & Circle, 0u);
    f.passTicks(1);
    EXPECT_EQ(f.paths.readController() & Circle, Circle);
}

struct AutoPlayCase {
    bool voiced;
    int32_t autoPlay;
    bool pressed;
};

// gtest finds this by argument-dependent lookup and uses it to describe the parameter when a case
// fails.
void PrintTo(const AutoPlayCase& c, std::ostream* out) {
    *out << (c.voiced ? "voiced" : "unvoiced") << " page, AutoPlay " << c.autoPlay;
}

class AutoPlay : public testing::TestWithParam<AutoPlayCase> {};

// With all wait times 0 the deadline is the page end's own tick: the first read after it decides.
TEST_P(AutoPlay, DecidesWhetherThePassedDeadlinePressesCircle) {
    GameFixture f(Title::Ao);
    f.patch();
    // Set after patch() and still effective, so the hooks look at the settings while running.
    settings.AutoPlay.set(GetParam().autoPlay);
    settings.WaitTimePerChar.set(0);
    settings.WaitTimeDialog.set(0);
    f.paths.scriptCommand(0x5D);
    f.passTicks(5);
    typeText(f, "Hello\x02");
    if (GetParam().voiced) {
        // Equal to the current tick, so the clip's deadline has passed as well.
        dialogState.voiceStartTick.set(5);
        dialogState.voiceDeadline.set(5);
    }
    // Another button is held so that the press must be added to the input, not replace it: 0x0040
    // becomes 0x2040 with Circle.
    f.held = 0x0040;
    const uint32_t seen = f.paths.readController();
    EXPECT_EQ(seen, GetParam().pressed ? 0x0040 | Circle : 0x0040u);
    // The value must also stand in the game's own stack buffer in guest memory, not just in what
    // the path returns.
    EXPECT_EQ(standin::guestLoadWord(f.module.stackTop - 32 + 4), seen);
    // A passed deadline clears the page whether or not Circle was pressed, so these checks hold
    // for every case.
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 0u);
    EXPECT_EQ(dialogState.charCount.get(), 0u);
    EXPECT_EQ(dialogState.voiceStartTick.get(), 0u);
    EXPECT_EQ(dialogState.textStartTick.get(), 0u);
}

// AutoPlay 0 presses on neither kind of page, 1 on voiced pages only, and 2 on both.
INSTANTIATE_TEST_SUITE_P(Rules, AutoPlay,
                         testing::Values(AutoPlayCase{true, 0, false}, AutoPlayCase{true, 1, true},
                                         AutoPlayCase{true, 2, true}, AutoPlayCase{false, 0, false},
                                         AutoPlayCase{false, 1, false}, AutoPlayCase{false, 2, true}));

struct CommandCase {
    uint32_t code;
    uint32_t dialogKind;  // afterwards
    bool clears;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << "command 0x" << std::hex << c.code; }

class ScriptCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(ScriptCommands, OpenMessagesOrLeaveTheDialogAlone) {
    GameFixture f(Title::Zero);
    f.patch();
    // Filled with 9, which neither clearing nor normal flag use would leave, so an untouched field
    // can be told from a cleared one.
    for (SharedWord<uint32_t>* field : {&dialogState.voiceActive, &dialogState.textActive, &dialogState.autoAdvanceArmed,
                                        &dialogState.charCount, &dialogState.voiceStartTick, &dialogState.textStartTick})
        field->set(9);
    // A kind of 0x5C beforehand shows the difference between commands that leave it alone and 0x5E
    // or 0x5F, which set it to 0.
    dialogState.dialogKind.set(0x5C);
    f.paths.scriptCommand(GetParam().code);
    const uint32_t page = GetParam().clears ? 0 : 9;
    EXPECT_EQ(dialogState.dialogKind.get(), GetParam().dialogKind);
    EXPECT_EQ(dialogState.voiceActive.get(), page);
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), page);
    EXPECT_EQ(dialogState.charCount.get(), page);
    EXPECT_EQ(dialogState.voiceStartTick.get(), page);
    EXPECT_EQ(dialogState.textStartTick.get(), page);
    // textActive keeps its 9 in every case: even a command that opens a message does not clear it.
    EXPECT_EQ(dialogState.textActive.get(), 9u);
}

// Three groups: 0x55, 0x5C and 0x5D store their own code and clear the page; 0x5E and 0x5F only
// zero the kind; other codes change nothing.
INSTANTIATE_TEST_SUITE_P(Codes, ScriptCommands,
                         testing::Values(CommandCase{0x55, 0x55, true}, CommandCase{0x5C, 0x5C, true},
                                         CommandCase{0x5D, 0x5D, true}, CommandCase{0x5E, 0, false},
                                         CommandCase{0x5F, 0, false}, CommandCase{0x54, 0x5C, false},
                                         CommandCase{0x01, 0x5C, false}));

// Under 0x5E the page is neither counted nor armed; its voice code still asks for the clip.
TEST_F(Hooks, ManualMessageCountsNothingButStillRequestsItsVoice) {
    f.paths.scriptCommand(0x5E);
    f.passTicks(10);
    typeText(f, "#12345vSpoken line\x02");
    EXPECT_EQ(dialogState.voiceActive.get(), 1u);
    EXPECT_EQ(voiceTemplate.request.voiceId, 12345u);
    EXPECT_EQ(dialogState.charCount.get(), 0u);
    EXPECT_EQ(dialogState.textActive.get(), 0u);
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 0u);
    // Long enough for a deadline to pass, had one been armed.
    f.passTicks(1000);
    EXPECT_EQ(f.paths.readController() & Circle, 0u);
}

TEST_F(Hooks, VoiceCodeBytesAreNotCounted) {
    f.paths.scriptCommand(0x55);
    // Counted are a, b, c, d and e, which makes 5; the code "#123v" and the byte \x01 are not. The
    // literal is split because "\x01e" would be read as the single byte 0x1E. With no \x02 the
    // page stays active.
    typeText(f, "ab#123vcd\x01" "e");
    EXPECT_EQ(dialogState.charCount.get(), 5u);
    EXPECT_EQ(dialogState.textActive.get(), 1u);
}

// DisableDialogTextSE mutes from the request to the page switch, also once the clip has ended.
TEST_F(Hooks, TextAndSwitchSoundsAreMutedWhileTheLineIsVoiced) {
    // Needs at least one recorded sound, so each call follows a sound path.
    auto lastVolume = [&] { return f.sounds.back().volume; };
    f.paths.scriptCommand(0x55);
    typeText(f, "ab");
    f.paths.textSound();
    EXPECT_EQ(lastVolume(), 100u);
    // Overwrites the text buffer but continues the same page, since no script command or page
    // switch comes between.
    typeText(f, "#1001v");
    f.paths.textSound();
    EXPECT_EQ(lastVolume(), 0u);
    dialogState.voiceStartTick.set(3);  // the clip opened and has long ended
    f.passTicks(600);
    f.paths.textSound();
    EXPECT_EQ(lastVolume(), 0u);
    // The switch sound is itself muted, and only then is voiceActive cleared. Clearing first would
    // let the voiced line's own switch sound through at 100.
    f.paths.pageSwitchSound();
    EXPECT_EQ(f.sounds.back().sound, game::SoundSwitch);
    EXPECT_EQ(lastVolume(), 0u);
    EXPECT_EQ(dialogState.voiceActive.get(), 0u);
    f.paths.textSound();
    EXPECT_EQ(lastVolume(), 100u);
    f.paths.pageSwitchSound();
    EXPECT_EQ(lastVolume(), 100u);
}

TEST_F(Hooks, SoundsStayAtFullVolumeWhenNotDisabled) {
    settings.DisableDialogTextSE.set(0);
    settings.DisableDialogSwitchSE.set(0);
    f.paths.scriptCommand(0x55);
    // The line is voiced, so only the two settings keep the sounds at 100.
    typeText(f, "#1001v");
    f.paths.textSound();
    f.paths.pageSwitchSound();
    ASSERT_EQ(f.sounds.size(), 2u);
    EXPECT_EQ(f.sounds[0].volume, 100u);
    EXPECT_EQ(f.sounds[1].volume, 100u);
}

TEST_F(Hooks, PageSwitchAndCloseClearThePage) {
    f.paths.scriptCommand(0x5D);
    f.passTicks(4);
    typeText(f, "#77vabc\x02");
    dialogState.voiceStartTick.set(4);
    dialogState.voiceDeadline.set(90);
    f.paths.pageSwitchSound();
    // A page switch keeps the message's kind, so its next page is still counted and armed.
    EXPECT_EQ(dialogState.dialogKind.get(), 0x5Du);
    for (SharedWord<uint32_t>* field : {&dialogState.voiceActive, &dialogState.textActive, &dialogState.autoAdvanceArmed,
                                        &dialogState.charCount, &dialogState.voiceStartTick, &dialogState.textStartTick})
        EXPECT_EQ(field->get(), 0u);
    // voiceDeadline is not cleared: the old 90 stays while voiceStartTick is 0.
    EXPECT_EQ(dialogState.voiceDeadline.get(), 90u);
    // Fills the page again, so that the zeros after closing come from the close and not from the
    // earlier switch.
    typeText(f, "de\x02");
    f.paths.closeMessage(3);
    // Unlike a page switch, closing also ends the message by zeroing its kind.
    EXPECT_EQ(dialogState.dialogKind.get(), 0u);
    EXPECT_EQ(dialogState.textActive.get(), 0u);
    EXPECT_EQ(dialogState.autoAdvanceArmed.get(), 0u);
    EXPECT_EQ(dialogState.charCount.get(), 0u);
}

struct VoiceCodeCase {
    const char* name;
    bool loose;
    const char* text;
    const char* clipPath;  // loose mode; null: no request
    uint32_t voiceId;      // pack mode; 0: no request
};

void PrintTo(const VoiceCodeCase& c, std::ostream* out) { *out << c.name; }

class VoiceCodes : public testing::TestWithParam<VoiceCodeCase> {};

TEST_P(VoiceCodes, NameTheClipOrMakeNoRequest) {
    const VoiceCodeCase& c = GetParam();
    GameFixture f(Title::Zero);
    // Must come before patch(), which prepares the template for the mode chosen here.
    if (c.loose) f.useLooseClips();
    f.patch();
    // Changed after patch(), so the 37 found in the request shows that the volume is taken when
    // the voice code is met.
    settings.Volume.set(37);
    f.paths.scriptCommand(0x55);
    typeText(f, c.text);
    const bool requested = c.loose ? c.clipPath != nullptr : c.voiceId != 0;
    EXPECT_EQ(dialogState.voiceActive.get(), requested ? 1u : 0u);
    // Without a request there is no volume or clip name to compare.
    if (!requested) return;
    EXPECT_EQ(voiceTemplate.request.volume, 37);
    if (c.loose)
        EXPECT_STREQ(voiceTemplate.request.clipPath, c.clipPath);
    else
        EXPECT_EQ(voiceTemplate.request.voiceId, c.voiceId);
}

// Loose names come from the typed digits, not the parsed number: "00042" keeps its zeros, and
// 12345678901 appears whole although it exceeds 32 bits. Eleven digits are the most accepted;
// twelve make no request. In pack mode the number counts, and 0 requests nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, VoiceCodes,
    testing::Values(VoiceCodeCase{"Pack", false, "Hi #12345v there", nullptr, 12345},
                    VoiceCodeCase{"PackNumberZero", false, "#v", nullptr, 0},
                    VoiceCodeCase{"PackOtherLetter", false, "#12x", nullptr, 0},
                    VoiceCodeCase{"Loose", true, "Hi #12345v there", "ms0:/PSP/parlando/zero/wav/v12345.wav", 0},
                    VoiceCodeCase{"LooseLeadingZeros", true, "#00042v", "ms0:/PSP/parlando/zero/wav/v00042.wav", 0},
                    VoiceCodeCase{"LooseNothingBetween", true, "#v", nullptr, 0},
                    VoiceCodeCase{"LooseElevenDigits", true, "#12345678901v", "ms0:/PSP/parlando/zero/wav/v12345678901.wav", 0},
                    VoiceCodeCase{"LooseTwelveDigits", true, "#123456789012v", nullptr, 0},
                    VoiceCodeCase{"LooseOtherLetter", true, "#12x", nullptr, 0}),
    [](const testing::TestParamInfo<VoiceCodeCase>& info) { return info.param.name; });

TEST(VoiceTemplate, LooseModeOfAoNamesItsOwnFolder) {
    GameFixture f(Title::Ao);
    f.useLooseClips();
    f.patch();
    // The prefix "ms0:/PSP/parlando/ao/wav/v" has 26 characters, the v included; the digits and
    // ".wav" follow it.
    EXPECT_EQ(voiceTemplate.prefixLength, 26u);
    f.paths.scriptCommand(0x55);
    typeText(f, "#12345v");
    EXPECT_STREQ(voiceTemplate.request.clipPath, "ms0:/PSP/parlando/ao/wav/v12345.wav");
}

// Between the last patch and the template's preparation the template is as at load.
TEST(VoiceTemplate, VoiceCodeBeforeTheTemplateIsReadyRequestsNothing) {
    GameFixture f(Title::Zero);
    f.useLooseClips();
    f.patch();
    // Undoes the preparation patch() has just made, while the patches themselves stay in place.
    std::memset(&voiceTemplate, 0, sizeof voiceTemplate);
    f.paths.scriptCommand(0x55);
    typeText(f, "#12345v");
    EXPECT_EQ(dialogState.voiceActive.get(), 0u);
    // Every byte must still be 0, so not even part of a path was written before the request was
    // refused.
    for (char byte : voiceTemplate.clipPath) ASSERT_EQ(byte, 0);
}

}  // namespace
