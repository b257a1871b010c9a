// clipcheck's verdicts against what the plug-in does with the same clips: a pack made by cliphoard
// played through a scripted dialog in parlando-host, one line a clip, and the engine's outcome of
// each line read from the trace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "clip_crafting.h"
#include "clip_sets.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_media::runCommand;
using testing_media::shellQuoted;

// Matches the raw text of a line, so the trace must have no space after the colon. Outcomes keep
// the order of the trace and other events are passed over. A trace that cannot be opened gives an
// empty list, which then fails the comparison in the test.
std::vector<std::string> clipOutcomes(const fs::path& trace) {
    std::vector<std::string> outcomes;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        for (const char* event : {"clip opened", "clip failed", "clip rate refused"})
            if (line.find(std::string("\"event\":\"") + event + "\"") != std::string::npos) outcomes.push_back(event);
    }
    return outcomes;
}

// What clipcheck's verdict says the engine's trace shows for the clip's line.
std::vector<std::string> expectedOutcomes(const clipcheck::Verdict& verdict) {
    // A clip without samples is not playable for clipcheck, yet the engine opens it without
    // complaint, so it shares the outcome of a playable clip.
    if (verdict.playable || verdict.reason == "no-samples") return {"clip opened"};
    // The engine checks the rate after opening, so a rate such as 37800 leaves two events. A rate
    // of 0 already fails the opening and falls through to the single "clip failed".
    if (verdict.reason == "sample-rate" && verdict.sampleRate != 0) return {"clip opened", "clip rate refused"};
    return {"clip failed"};
}

TEST(HostAgreement, EachVerdictIsWhatTheEngineDoesWithTheClip) {
    const testing_media::TempFolder folder;
    const std::vector<std::string> clips = {
        clipcraft::wav({}),
        clipcraft::wav({.between = clipcraft::listChunk("Lavf59.27.100")}),
        clipcraft::wav({.rate = 37800}),
        clipcraft::wav({.frames = 500}),
        clipcraft::wav({.bits = 8}),
        clipcraft::wav({.rate = 0}),
        clipcraft::wav({.declaredData = 0}),
        clipcraft::wav({.channels = 2, .rate = 22050, .after = clipcraft::listChunk("editor")}),
    };
    std::ostringstream scenario;
    // Clip i becomes voice i + 1, in the pack as in the dialog: clips[0] is v1.wav, spoken by
    // "#1vLine.\p". Both lists compared at the end rely on this shared order. Closing the dialog
    // after each line keeps the events of one clip ahead of those of the next.
    for (size_t i = 0; i < clips.size(); ++i) {
        testing_media::writeFile(folder.path() / "clips" / ("v" + std::to_string(i + 1) + ".wav"), clips[i]);
        scenario << "ticks 15\nmessage 0x5E \"#" << i + 1 << "vLine.\\p\"\nwait text\nticks 20\nclose\n";
    }
    testing_media::writeFile(folder.path() / "scenario.txt", scenario.str());
    testing_media::writeFile(folder.path() / "disc0/UMD_DATA.BIN", "NPJH-50311|0000000000000000|0001|G");
    const fs::path gameFolder = folder.path() / "ms0/PSP/parlando/zero";
    fs::create_directories(gameFolder);
    // cliphoard writes wav.pak into its working directory, so the shell first changes to the
    // game's folder, which must exist by then. The rename gives the pack the name voice.pak, under
    // which it is checked below.
    ASSERT_EQ(runCommand("cd " + shellQuoted(gameFolder.string()) + " && " + PARLANDO_BIN_DIR + "/cliphoard " +
                         shellQuoted((folder.path() / "clips").string()) + " > /dev/null && mv wav.pak voice.pak")
                  .status,
              0);
    const fs::path trace = folder.path() / "trace.jsonl";
    ASSERT_EQ(runCommand(std::string(PARLANDO_BIN_DIR) + "/parlando-host --ms " + shellQuoted((folder.path() / "ms0").string()) +
                         " --disc " + shellQuoted((folder.path() / "disc0").string()) + " --scenario " +
                         shellQuoted((folder.path() / "scenario.txt").string()) + " --trace " +
                         shellQuoted(trace.string()) + " > /dev/null")
                  .status,
              0);

    std::string error;
    // The verdicts are taken from the installed pack itself and not from the loose clips, so both
    // sides judge the same bytes.
    const std::optional<clipcheck::ClipSet> set = clipcheck::checkClipSet(gameFolder / "voice.pak", [](size_t, size_t) {}, error);
    ASSERT_TRUE(set) << error;
    ASSERT_EQ(set->clips.size(), clips.size());
    std::vector<std::string> expected;
    for (const clipcheck::ClipResult& clip : set->clips) {
        // A verdict can stand for two events, so the expected list may be longer than the list of
        // clips. It is compared flat: one event too many or too few shifts all that follow and
        // fails the test.
        const std::vector<std::string> outcome = expectedOutcomes(clip.verdict);
        expected.insert(expected.end(), outcome.begin(), outcome.end());
    }
    EXPECT_EQ(clipOutcomes(trace), expected);
}

}  // namespace
