// File names and the narrow code page. A Windows build is run in a code page 1252 prefix:
// "ï" and "€" are in it, Cyrillic letters and the fullwidth digit "１" are not. Elsewhere a
// name is its bytes, and these names only have to pass the naming rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cliphoard_run.h"

namespace cliphoard_test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(CliphoardCodePage, NameOutsideTheCodePageIsReportedAndSkipped) {
    ScratchFolder scratch;
    const fs::path clips = scratch.root() / "cl\xC3\xAFps\xE2\x82\xAC";  // "clïps€"
    fs::create_directory(clips);
    writeFile(clips / "v1.wav", clipBytes(1, 30));
    // Fullwidth "１": a best-fit conversion would make this a second "v1.wav".
    writeFile(clips / "v\xEF\xBC\x91.wav", clipBytes(2, 40));
    writeFile(clips / "\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA.ogg", clipBytes(3, 50));  // "звук.ogg"

    const RunResult run = runCliphoard(scratch.work(), {clips.string()});

    std::vector<std::string> expected = {"Collecting files..."};
    if (windowsProgram()) {
        // The folder's name in code page 1252, then the names with the default character.
        const std::string folder = scratch.root().string() + "/cl\xEFps\x80\\";
        expected.push_back("Skipped, name not in the code page: " + folder + "????.ogg");
        expected.push_back("Skipped, name not in the code page: " + folder + "v?.wav");
    }
    expected.push_back("Creating wav.pak, files: 1");
    expected.push_back("All done.");
    // The skipped names come in the listing's order.
    std::vector<std::string> printed = lines(run.out);
    if (printed.size() > 3) std::sort(printed.begin() + 1, printed.end() - 2);
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(run.status, 0);
    const Pack pack = readPack(scratch.work() / "wav.pak");
    EXPECT_EQ(pack.entries, (std::vector<PackEntry>{{1, 20, 30}}));
    EXPECT_EQ(pack.bytes.substr(20), clipBytes(1, 30));
    EXPECT_EQ(folderNames(scratch.work()), std::vector<std::string>{"wav.pak"});
}

TEST(CliphoardCodePage, FolderOutsideTheCodePageIsOneErrorLine) {
    ScratchFolder scratch;
    const fs::path clips = scratch.root() / "\xD0\xBA\xD0\xBB\xD0\xB8\xD0\xBF";  // "клип"
    fs::create_directory(clips);
    writeFile(clips / "v1.wav", "wav");

    const RunResult run = runCliphoard(scratch.work(), {clips.string()});

    if (windowsProgram()) {
        // The command line reaches the program in the code page already, as "????".
        EXPECT_EQ(run.out, "Collecting files...\nError, could not read folder " +
                               scratch.root().string() + "/????\n");
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(folderNames(scratch.work()).empty());
    } else {
        EXPECT_EQ(run.out, "Collecting files...\nCreating wav.pak, files: 1\nAll done.\n");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
}  // namespace cliphoard_test
