#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/info_overlay.h"
#include "test_files.h"

namespace {

using testing_media::CommandResult;
using testing_media::runCommand;
using testing_media::shellQuoted;
using testing_media::TempFolder;

TEST(ReleaseVersion, TheBannerNamesTheReleaseVersion) {
    EXPECT_EQ(std::string(parlando::BannerText), "Parlando " PARLANDO_VERSION);
}

// The option answers before anything is read or written: no folder is listed, no pack made,
// no image opened, even when further arguments follow.
TEST(ReleaseVersion, EachToolPrintsItsNameAndTheVersionAndTouchesNothing) {
    for (const std::string tool : {"cliphoard", "discsplice"}) {
        TempFolder folder;
        const std::string program = std::string(PARLANDO_BIN_DIR) + "/" + tool;
        const CommandResult result = runCommand("cd " + shellQuoted(folder.path().string()) + " && " +
                                                program + " --version game.iso . 2>&1");
        EXPECT_EQ(result.status, 0) << tool;
        EXPECT_EQ(result.output, tool + " " PARLANDO_VERSION "\n");
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << tool;
    }
}

// Asked for help, each tool prints its usage, as without arguments, and touches nothing.
TEST(ReleaseVersion, EachToolAnswersHelpWithItsUsage) {
    for (const std::string tool : {"cliphoard", "discsplice"}) {
        TempFolder folder;
        const std::string program = std::string(PARLANDO_BIN_DIR) + "/" + tool;
        const std::string inFolder = "cd " + shellQuoted(folder.path().string()) + " && " + program;
        const CommandResult help = runCommand(inFolder + " --help 2>&1");
        const CommandResult bare = runCommand(inFolder + " 2>&1");
        EXPECT_EQ(help.status, 0) << tool;
        EXPECT_EQ(help.output.rfind("Usage", 0), 0u) << tool << ": " << help.output;
        EXPECT_EQ(help.output, bare.output) << tool;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << tool;
    }
}

}  // namespace
