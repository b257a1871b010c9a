// Whole scripted dialogs through parlando-host, checked from the trace and the heard audio.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_run.h"
#include "test_media.h"

using gametest::eventsNamed;
using gametest::HeardAudio;
using gametest::HostMedia;
using gametest::HostRun;
using gametest::TraceEvent;
using testing_media::rampSamples;
using testing_media::packBytes;
using testing_media::wavClip;

namespace {

constexpr const char* ZeroDisc = "NPJH-50311";
constexpr const char* AoDisc = "NPJH-50473";
// The host run must also report this rate for the audio it recorded. At 30 game frames a second
// the three clips below last 30, 45 and 120 frames.
constexpr uint32_t ClipRate = 22050;

// The three clips get different values so that findClip can tell in the recorded audio which one
// was playing.
const std::vector<int16_t> firstClip = rampSamples(ClipRate, 100, 7);           // 1 s
const std::vector<int16_t> secondClip = rampSamples(ClipRate * 3 / 2, -20000, 3);  // 1.5 s
const std::vector<int16_t> longClip = rampSamples(ClipRate * 4, 5, 11);            // 4 s

std::string pack() {
    return packBytes("wav", {{1001, wavClip(1, ClipRate, firstClip)}, {1002, wavClip(1, ClipRate, secondClip)},
                             {1003, wavClip(1, ClipRate, longClip)}});
}

const char* packPath(const char* disc) {
    // This compares the pointers and not the text, so callers must pass ZeroDisc or AoDisc
    // themselves. Any other pointer gives the zero folder.
    return disc == AoDisc ? "PSP/parlando/ao/voice.pak" : "PSP/parlando/zero/voice.pak";
}

// Where the mono clip was heard in one piece from its first frame on (in frames of the audio),
// and for how many of its frames; at -1 when it was never heard.
struct Heard {
    long at = -1;
    size_t frames = 0;
};

// Tries each stereo frame of the audio as the clip's start and counts how many frames match from
// there. Both channels must equal the mono sample exactly, so a clip played at another level is
// not found. The count ends at the first difference, which makes a full count proof that the clip
// was heard without a gap.
Heard findClip(const HeardAudio& heard, const std::vector<int16_t>& clip) {
    const std::vector<int16_t>& s = heard.samples;
    for (size_t start = 0; start + 1 < s.size(); start += 2) {
        size_t frames = 0;
        while (frames < clip.size() && start + 2 * frames + 1 < s.size() && s[start + 2 * frames] == clip[frames] &&
               s[start + 2 * frames + 1] == clip[frames])
            ++frames;
        // Fewer than 8 matching frames are taken for chance and the search goes on. The first
        // longer match is returned, even if a better one follows.
        if (frames >= 8) return {long(start / 2), frames};
    }
    return {};
}

size_t framesHeard(const HeardAudio& heard, const std::vector<int16_t>& clip) { return findClip(heard, clip).frames; }

// Every page of the trace: the automatic press (if any) that followed its page end, whether a
// clip opened for it, and its text and voice deadlines.
struct Page {
    TraceEvent end;
    bool voiced = false;
    int64_t voiceDeadline = 0;
    // It stays -1 when no automatic press happened on the page.
    int64_t autoPressTick = -1;
    // Text sounds are kept apart by whether a voice request had already come on this page, because
    // muting may apply only from then on.
    std::vector<int64_t> textVolumesAfterRequest;
    std::vector<int64_t> textVolumes;
    int64_t switchVolume = -1;
};

// Cuts the trace into pages at each "switch" sound, which closes the current page and starts the
// next. A voice request marks the text sounds after it until that cut. Events after the last
// switch belong to no finished page and are dropped, so a trace without a switch gives an empty
// list.
std::vector<Page> pagesOf(const std::vector<TraceEvent>& trace) {
    std::vector<Page> pages(1);
    bool requested = false;
    for (const TraceEvent& e : trace) {
        Page& page = pages.back();
        const std::string name = e.event();
        if (name == "voice request") requested = true;
        // The comma makes both assignments depend on the if, so a page without an opened clip
        // keeps its deadline of 0.
        if (name == "clip opened") page.voiced = true, page.voiceDeadline = e["voiceDeadline"];
        if (name == "page end") page.end = e;
        if (name == "auto press") page.autoPressTick = e.tick();
        if (name == "sound" && e.text.at("sound") == "text")
            (requested ? page.textVolumesAfterRequest : page.textVolumes).push_back(e["volume"]);
        if (name == "sound" && e.text.at("sound") == "switch") {
            page.switchVolume = e["volume"];
            requested = false;
            // Adding a page can move the vector's contents, after which the reference page is no
            // longer valid. This must therefore stay the last step of the loop.
            pages.emplace_back();
        }
    }
    // The list starts with one page and gains one per switch, so there is always an unfinished one
    // at the end to remove.
    pages.pop_back();
    return pages;
}

// A disc and the address at which the host places its game. The address stays text because it is
// passed on as a command line argument.
struct DialogCase {
    const char* disc;
    const char* base;
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.disc << " at " << c.base; }

class WholeDialog : public testing::TestWithParam<DialogCase> {};

// Defaults: AutoPlay 2, 60 / 800 / 500 ms, SkipVoice and both sound mutes on.
TEST_P(WholeDialog, AdvancesMutesAndPlaysEveryLineByTheRules) {
    HostMedia media(GetParam().disc);
    media.writeClip(packPath(GetParam().disc), pack());
    // No step presses a button, so the message can close within its 1000 frames only through
    // AutoPlay.
    const HostRun run = media.run(
        "ticks 10\n"
        "message 0x55 \"#1001vFirst voiced page.\\p\"\n"
        "text \"An unvoiced page.\\p\"\n"
        "text \"#1002vSecond voiced page, a little longer.\\p\"\n"
        "wait close 1000\n"
        "ticks 60\n",
        {"--base", GetParam().base});
    ASSERT_EQ(run.status, 0) << run.out;

    const auto requests = eventsNamed(run.trace, "voice request");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["voiceId"], 1001);
    EXPECT_EQ(requests[1]["voiceId"], 1002);
    const auto opened = eventsNamed(run.trace, "clip opened");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0]["voiceStartTick"], requests[0].tick());
    // The clip of 1 s takes 30 frames and the 500 ms pause another 15. Both count from the request
    // and not from the later moment when the clip opened.
    EXPECT_EQ(opened[0]["voiceDeadline"], requests[0].tick() + 30 + 15);
    EXPECT_EQ(opened[1]["voiceDeadline"], opened[1]["voiceStartTick"] + 45 + 15);

    const std::vector<Page> pages = pagesOf(run.trace);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].end["textStartTick"], 12);  // the voice code takes frame 11
    // These are the characters of "First voiced page." without the voice code in front and the
    // page end behind.
    EXPECT_EQ(pages[0].end["chars"], 18);
    for (const Page& page : pages) {
        // The division drops the fraction. The first page has 18 characters: 60 * 18 + 800 is 1880
        // ms or 56 frames, and from frame 12 on that gives a deadline of 68.
        const int64_t textDeadline = page.end["textStartTick"] + (60 * page.end["chars"] + 800) * 30 / 1000;
        EXPECT_EQ(page.end["textDeadline"], textDeadline);
        // The press comes at the later of the two deadlines, exactly on that frame. For a page
        // without a clip the 0 leaves the text deadline to decide.
        EXPECT_EQ(page.autoPressTick, std::max(textDeadline, page.voiced ? page.voiceDeadline : 0));
        // Text sounds are muted from the voice request on. Those before it, and those of a page
        // without a request, keep full volume.
        for (int64_t volume : page.textVolumes) EXPECT_EQ(volume, 100);
        for (int64_t volume : page.textVolumesAfterRequest) EXPECT_EQ(volume, 0);
        EXPECT_EQ(page.switchVolume, page.voiced ? 0 : 100);
    }
    // The checks in the loop adapt to whether a page was voiced, so they would also pass if no
    // clip had opened. This line fixes which pages must have one.
    EXPECT_TRUE(pages[0].voiced && !pages[1].voiced && pages[2].voiced);
    EXPECT_EQ(eventsNamed(run.trace, "message close").size(), 1u);

    EXPECT_EQ(run.heard.rate, ClipRate);
    // Equal sizes mean that the clip was heard from its first sample to its last in one piece.
    EXPECT_EQ(framesHeard(run.heard, firstClip), firstClip.size());
    EXPECT_EQ(framesHeard(run.heard, secondClip), secondClip.size());
    EXPECT_LT(findClip(run.heard, firstClip).at, findClip(run.heard, secondClip).at);
}

// Each game runs once at its link address 0x08804000 and once at another base, so addresses that
// do not move with the game make a case fail.
INSTANTIATE_TEST_SUITE_P(GamesAndBases, WholeDialog,
                         testing::Values(DialogCase{ZeroDisc, "0x08804000"}, DialogCase{AoDisc, "0x08804000"},
                                         DialogCase{ZeroDisc, "0x08A00000"}, DialogCase{AoDisc, "0x08905000"}));

// The first press comes 3 frames after the text is complete, early in the clip of 120 frames. The
// 300 frames on the second page go far beyond the 40 that AutoPlay would give "Unvoiced.", so a
// press of its own would show in the trace.
constexpr const char* PlayerScenario =
    "ticks 5\n"
    "message 0x5C \"#1003vA long line.\\p\"\n"
    "text \"Unvoiced.\\p\"\n"
    "wait text\n"
    "ticks 3\n"
    "press circle\n"
    "wait text\n"
    "ticks 300\n"
    "press circle\n"
    "wait close 5\n"
    "ticks 150\n";

// AutoPlay 1: the player ends the voiced page early; the unvoiced one never advances by itself.
TEST(PlayerDialog, SkipVoiceDecidesWhetherThePageSwitchEndsTheClip) {
    for (int skipVoice : {0, 1}) {
        HostMedia media(ZeroDisc);
        media.writeClip(packPath(ZeroDisc), pack());
        media.writeSettings("AutoPlay = 1\nSkipVoice = " + std::to_string(skipVoice) + "\n");
        const HostRun run = media.run(PlayerScenario);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(eventsNamed(run.trace, "auto press").empty());
        // Both switches come from the two presses of the scenario, as no automatic press was
        // found.
        ASSERT_EQ(eventsNamed(run.trace, "page switch").size(), 2u);
        const size_t heard = framesHeard(run.heard, longClip);
        if (skipVoice == 0) {
            // With SkipVoice off the clip keeps playing across the page switch and is heard to its
            // end.
            EXPECT_EQ(heard, longClip.size());
        } else {
            EXPECT_GT(heard, 0u);
            // Half of the clip is 2 s. The player's press comes well before that, so a clip that
            // ends with the page stays below it.
            EXPECT_LT(heard, longClip.size() / 2);
        }
    }
}

// Under 0x5E the clip plays, but the deadline is not the page's and nothing is pressed.
TEST(PlayerDialog, VoicedPageOfAManualMessagePlaysAndWaits) {
    HostMedia media(ZeroDisc);
    media.writeClip(packPath(ZeroDisc), pack());
    // The 200 frames of waiting exceed both the 49 frames of the text deadline and the 45 of the
    // voice, so either one would have caused a press by then.
    const HostRun run = media.run(
        "message 0x5E \"#1001vWaits for you.\\p\"\n"
        "wait text\n"
        "ticks 200\n"
        "press circle\n"
        "wait close 5\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(eventsNamed(run.trace, "voice request").size(), 1u);
    const auto opened = eventsNamed(run.trace, "clip opened");
    ASSERT_EQ(opened.size(), 1u);
    // The field must be missing from the event altogether, not merely 0. The page end below does
    // carry it, as 0.
    EXPECT_EQ(opened[0].numbers.count("voiceDeadline"), 0u);
    EXPECT_TRUE(eventsNamed(run.trace, "auto press").empty());
    EXPECT_EQ(eventsNamed(run.trace, "page end").at(0)["armed"], 0);
    EXPECT_EQ(eventsNamed(run.trace, "page end").at(0)["voiceDeadline"], 0);
    EXPECT_EQ(framesHeard(run.heard, firstClip), firstClip.size());
}

// A clip the pack does not hold fails: the page then counts as unvoiced.
TEST(PlayerDialog, MissingClipLeavesThePageUnvoiced) {
    HostMedia media(ZeroDisc);
    media.writeClip(packPath(ZeroDisc), pack());
    const HostRun run = media.run(
        "message 0x55 \"#4242vNobody speaks this.\\p\"\n"
        "wait close 200\n");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(eventsNamed(run.trace, "clip failed").size(), 1u);
    const std::vector<Page> pages = pagesOf(run.trace);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(pages[0].voiced);
    // Muting needs an opened clip and not just a request, so the text sounds after the failed
    // request keep full volume.
    for (int64_t volume : pages[0].textVolumesAfterRequest) EXPECT_EQ(volume, 100);
    EXPECT_EQ(pages[0].switchVolume, 100);
    // The failed clip adds no voice time, and the text deadline alone sets the press.
    EXPECT_EQ(pages[0].autoPressTick, pages[0].end["textDeadline"]);
}

TEST(PlayerDialog, LooseClipIsNamedByTheDigitsAsWritten) {
    HostMedia media(ZeroDisc);
    // There is no pack on this stick, so the clip is looked up by its file name. The leading zeros
    // must survive, since the number 42 alone would lead to another name.
    media.writeClip("PSP/parlando/zero/wav/v00042.wav", wavClip(1, ClipRate, firstClip));
    const HostRun run = media.run(
        "message 0x55 \"#00042vLoose.\\p\"\n"
        "wait close 200\n"
        "ticks 30\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto requests = eventsNamed(run.trace, "voice request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text.at("clipPath"), "ms0:/PSP/parlando/zero/wav/v00042.wav");
    EXPECT_EQ(eventsNamed(run.trace, "clip opened").size(), 1u);
    EXPECT_EQ(framesHeard(run.heard, firstClip), firstClip.size());
}

TEST(PlayerDialog, AoPlaysItsOwnVoiceOnlyWithoutDisableOriginalVoice) {
    for (int disable : {0, 1}) {
        HostMedia media(AoDisc);
        media.writeClip(packPath(AoDisc), pack());
        // The other settings are absent from the file and keep their defaults. AutoPlay among them
        // closes the message, as the scenario has no press.
        media.writeSettings("DisableOriginalVoice = " + std::to_string(disable) + "\n");
        const HostRun run = media.run("message 0x55 \"#1001vHello.\\p\"\nwait close 200\n");
        ASSERT_EQ(run.status, 0) << run.out;
        const auto own = eventsNamed(run.trace, "own voice");
        ASSERT_EQ(own.size(), disable ? 0u : 1u);
        if (!disable) {
            // The game's own voice is asked for with the same number that stands in the voice
            // code.
            EXPECT_EQ(own[0]["number"], 1001);
        }
    }
}

// The cases mix faults in how a step is written with faults that appear while it runs, such as a
// wait that expires or a close with no message open. Each must give status 1 and name the
// scenario's line. They share one media folder, so files left by one case would also fail the
// next.
TEST(HostRunErrors, ScenarioFaultsEndTheRunWithoutATraceOrAudio) {
    HostMedia media(ZeroDisc);
    media.writeClip(packPath(ZeroDisc), pack());
    struct Case {
        const char* scenario;
        const char* message;
    };
    for (const Case& c : {Case{"ticks 2\nfly away\n", "test.scenario:2: unknown step 'fly'"},
                          Case{"message 0x12 \"x\"\n", "test.scenario:1: a message opens with"},
                          Case{"text \"x\\q\"\n", "test.scenario:1: unknown escape \\q"},
                          Case{"message 0x5E \"Waits.\\p\"\nwait page 40\n", "test.scenario:2: the page was not left within 40 frames"},
                          Case{"close\n", "test.scenario:1: no message is open"}}) {
        const HostRun run = media.run(c.scenario);
        EXPECT_EQ(run.status, 1) << c.scenario;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_TRUE(run.trace.empty());
        EXPECT_FALSE(std::filesystem::exists(media.folder() / "trace.jsonl.part"));
        EXPECT_FALSE(std::filesystem::exists(media.folder() / "heard.wav")) << "the audio is streamed, but named only when whole";
        EXPECT_FALSE(std::filesystem::exists(media.folder() / "heard.wav.part"));
    }
}

TEST(HostRunErrors, BaseOutsideUserMemoryIsRefused) {
    HostMedia media(ZeroDisc);
    media.writeClip(packPath(ZeroDisc), pack());
    const HostRun run = media.run("ticks 1\n", {"--base", "0x09F00000"});
    EXPECT_EQ(run.status, 1);
    // The address is printed as a plain hexadecimal number, so the leading zero and the capital F
    // of the argument are gone.
    EXPECT_NE(run.out.find("does not fit at 0x9f00000"), std::string::npos) << run.out;
}

// The memory stick holds only files and folders: a FIFO or a device node where a pack, a clip or
// the settings file should be is not there, and the run goes on without waiting on it.
TEST(HostRunStick, SpecialFilesAreNotThereAndASettingsFolderIsReported) {
    const std::string ini = "PSP/parlando/parlando.ini";
    const std::string looseClip = "PSP/parlando/zero/wav/v1001.wav";
    // Each case turns one path on the stick into something that is not a regular file, then states
    // what the host must print and whether the clip is still heard.
    struct Case {
        const char* what;
        std::string special;  // the stick path made special
        std::string kind;     // "fifo", "folder", or the device it links to
        const char* printed;
        size_t clipsHeard;
    };
    // A pack that is not there sends the run to the loose clip, so one is heard. With the clip
    // itself replaced none is heard, but the settings are still written. With the settings file
    // replaced they cannot be written, and the clip plays anyway. Opening a FIFO can block and
    // /dev/zero never ends, so a run that used them would hang.
    const Case cases[] = {
        {"pack as FIFO", packPath(ZeroDisc), "fifo", "clips: loose files in ms0:/PSP/parlando/zero/wav/", 1},
        {"pack as /dev/zero", packPath(ZeroDisc), "/dev/zero", "clips: loose files in ms0:/PSP/parlando/zero/wav/", 1},
        {"clip as FIFO", looseClip, "fifo", "settings written to ms0:/PSP/parlando/parlando.ini:\nVolume = 100\r\n", 0},
        {"clip as /dev/zero", looseClip, "/dev/zero", "settings written to ms0:/PSP/parlando/parlando.ini:\n", 0},
        {"settings as FIFO", ini, "fifo", "settings not written: ms0:/PSP/parlando/parlando.ini cannot be created", 1},
        {"settings as /dev/full", ini, "/dev/full", "settings not written: ms0:/PSP/parlando/parlando.ini cannot be created", 1},
        {"settings as /dev/zero", ini, "/dev/zero", "settings not written: ms0:/PSP/parlando/parlando.ini cannot be created", 1},
        {"settings as folder", ini, "folder", "settings not written: ms0:/PSP/parlando/parlando.ini is a folder", 1},
    };
    for (const Case& c : cases) {
        HostMedia media(ZeroDisc);
        media.writeClip(looseClip, wavClip(1, ClipRate, firstClip));
        const std::filesystem::path special = media.folder() / "ms0" / c.special;
        // The loose clip was just written for every case, so where it is the path under test it
        // must go first. Elsewhere nothing is there and remove does nothing.
        std::filesystem::remove(special);
        std::filesystem::create_directories(special.parent_path());
        if (c.kind == "fifo")
            ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
        else if (c.kind == "folder")
            std::filesystem::create_directory(special);
        else
            std::filesystem::create_symlink(c.kind, special);
        const HostRun run = media.run("message 0x55 \"#1001vHello.\\p\"\nwait close 200\nticks 30\n");
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << c.what << "\n" << run.out;
        // Each case expects 0 or 1 clips, and the same number multiplies the clip's length below,
        // so the clip is heard whole or not at all.
        EXPECT_EQ(eventsNamed(run.trace, "clip opened").size(), c.clipsHeard) << c.what;
        EXPECT_EQ(framesHeard(run.heard, firstClip), c.clipsHeard * firstClip.size()) << c.what;
    }
}

}  // namespace
