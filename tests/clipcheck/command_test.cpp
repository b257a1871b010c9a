// The built clipcheck as a patch maker runs it: its lines, its JSON document and its status.
#include <gtest/gtest.h>

#include "clip_crafting.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_media::CommandResult;
using testing_media::runCommand;
using testing_media::shellQuoted;

// Standard error is folded into standard output, so the tests also see what the program prints as
// an error. The arguments go to the shell as they are, so a caller has to quote its paths first,
// as clips() and scenarios() do.
CommandResult clipcheck(const std::string& args) {
    return runCommand(std::string(PARLANDO_BIN_DIR) + "/clipcheck " + args + " 2>&1");
}

class Command : public testing::Test {
protected:
    testing_media::TempFolder folder;
    std::string clips() const { return shellQuoted((folder.path() / "clips").string()); }
    std::string scenarios() const { return shellQuoted((folder.path() / "scenarios").string()); }
    void SetUp() override {
        testing_media::writeFile(folder.path() / "clips/v1.wav", clipcraft::wav({.frames = 44100}));
        testing_media::writeFile(folder.path() / "clips/v2.wav", clipcraft::wav({.frames = 22050}));
        // The second code carries leading zeros and still has to find v2.wav, because a code is
        // matched to its clip by number. Each \x02 escape ends where it should, as neither "#" nor
        // the closing quote is a hex digit.
        testing_media::writeFile(folder.path() / "scenarios/chap1.bin", "#1vHello.\x02#0002vThere.\x02");
    }
};

TEST_F(Command, EveryClipPlaysAndEveryCodeHasItsClip) {
    const CommandResult result = clipcheck(clips() + " " + scenarios());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "clips: 2, playable: 2, not played: 0\n"
              "voice codes: 2 in 1 scenario files, without a clip: 0; clips no code names: 0\n"
              "playing time: 0:00:02\n"
              "Every clip plays and every voice code has its clip.\n");
}

TEST_F(Command, RefusedClipsAndCodesWithoutClipsAreOneLineEach) {
    testing_media::writeFile(folder.path() / "clips/v3.wav", clipcraft::wav({.between = clipcraft::listChunk("Lavf59.27.100")}));
    // v3.wav exists but is refused, while v4.wav does not exist. So #3v is not counted as a code
    // without a clip, and the count expected below is 1, not 2.
    testing_media::writeFile(folder.path() / "scenarios/chap2.bin", "#3v #4v");
    const CommandResult result = clipcheck(clips() + " " + scenarios());
    EXPECT_EQ(result.status, 1);
    // Searching backwards from position 0 can match nowhere but at the start, so this checks that
    // the refusal is the first line printed.
    EXPECT_EQ(result.output.rfind("v3.wav: refused on the handheld: a \"LIST\" chunk between", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("\n#4v in chap2.bin: no clip v4.wav\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("not played: 1 (chunk-before-data 1)"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("without a clip: 1"), std::string::npos) << result.output;
}

TEST_F(Command, JsonIsOneDocumentWithTheSameFindings) {
    testing_media::writeFile(folder.path() / "clips/v3.wav", clipcraft::wav({.rate = 37800}));
    const fs::path out = folder.path() / "out.json";
    // clipcheck() is not used here: it adds "2>&1" after the redirection, which would send error
    // output into out.json as well.
    EXPECT_EQ(runCommand(std::string(PARLANDO_BIN_DIR) + "/clipcheck --json " + clips() + " " + scenarios() + " > " +
                         shellQuoted(out.string()))
                  .status,
              1);
    // json.load fails on text after the first document, so a second document or a stray line would
    // give Python a nonzero status.
    const CommandResult parsed = runCommand(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); s=d[\"summary\"]; "
        "print(s[\"clips\"], s[\"playable\"], s[\"not_played\"], s[\"passes\"], [f[\"subject\"] for f in d[\"findings\"]], "
        "[c[\"clip\"] for c in d[\"clips\"] if not c[\"playable\"]])' " +
        shellQuoted(out.string()));
    EXPECT_EQ(parsed.status, 0);
    // v3.wav is refused for its rate and is also named by no code in chap1.bin, which fits its two
    // findings. It still counts once among the clips that do not play.
    EXPECT_EQ(parsed.output, "3 2 {'sample-rate': 1} False ['v3.wav', 'v3.wav'] ['v3.wav']\n");
}

TEST_F(Command, BadArgumentsEndWithStatus2) {
    ASSERT_EQ(runCommand("mkfifo " + shellQuoted((folder.path() / "fifo").string())).status, 0);
    const std::string fifo = shellQuoted((folder.path() / "fifo").string());
    // In order: no argument, an unknown option, a third path, a missing folder, and a FIFO in the
    // place of the clips and then of the scenarios. Nothing writes to the FIFO, so a plain open
    // for reading would hang the test.
    for (const std::string& args : {std::string(), std::string("--loud ") + clips(), clips() + " " + scenarios() + " x",
                                    shellQuoted((folder.path() / "missing").string()), fifo, clips() + " " + fifo}) {
        const CommandResult result = clipcheck(args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_FALSE(result.output.empty()) << args;
    }
    EXPECT_EQ(clipcheck("--help").status, 0);
    EXPECT_EQ(clipcheck("--version").output.rfind("clipcheck ", 0), 0u);
}

}  // namespace
