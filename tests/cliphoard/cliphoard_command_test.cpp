// The command line, collecting and naming: what is printed and which packs appear.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "cliphoard_run.h"

namespace cliphoard_test {
namespace {

// The tests below compare the whole output as one string built from these pieces. A run that ends
// in an error prints the first line but not the second.
const std::string Collecting = "Collecting files...\n";
const std::string AllDone = "All done.\n";

// Without a folder the program stops before collecting: the usage text is the entire output, the
// status is still 0 and the working folder stays empty.
TEST(CliphoardCommand, NoArgumentPrintsUsageOnly) {
    ScratchFolder scratch;
    const RunResult run = runCliphoard(scratch.work(), {});
    EXPECT_EQ(run.out, "Usage :\n\tcliphoard dir\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(folderNames(scratch.work()).empty());
}

// The two functions take the scratch folder because the loop builds a new one for each case.
// `prepare` runs first, so `argument` may name something it has just made. `listable` selects the
// expected ending: status 0 with the closing line, or the error line with status 255.
struct FolderCase {
    const char* name;
    std::function<void(const ScratchFolder&)> prepare;
    std::function<fs::path(const ScratchFolder&)> argument;
    bool listable;
};

// A folder that can be read but holds no clips is a success without packs, while one that cannot
// be listed is an error. In both cases no empty pack may appear.
TEST(CliphoardCommand, FolderWithoutClipsWritesNoPack) {
    const auto clipsFolder = [](const ScratchFolder& s) { return s.clips(); };
    const std::vector<FolderCase> cases = {
        {"empty folder", [](const ScratchFolder&) {}, clipsFolder, true},
        {"only other files",
         [](const ScratchFolder& s) {
             writeFile(s.clips() / "readme.txt", "x");
             writeFile(s.clips() / "v1.mp3", "x");
             writeFile(s.clips() / "v1.pak", "x");
             // The name fits the naming rule, but a folder must not be collected as a clip.
             fs::create_directory(s.clips() / "v2.at3");
             fs::create_directory(s.clips() / "sub");
             // A proper clip one level down must stay unseen, because the listing does not descend
             // into subfolders.
             writeFile(s.clips() / "sub" / "v1.at3", "x");
         },
         clipsFolder, true},
        {"missing folder", [](const ScratchFolder&) {},
         [](const ScratchFolder& s) { return s.root() / "no such folder"; }, false},
        {"a file given as the folder",
         [](const ScratchFolder& s) { writeFile(s.root() / "v1.at3", "x"); },
         [](const ScratchFolder& s) { return s.root() / "v1.at3"; }, false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        c.prepare(scratch);
        const fs::path folder = c.argument(scratch);
        // Arguments after the folder are ignored.
        const RunResult run = runCliphoard(scratch.work(), {folder.string(), "ignored"});
        if (c.listable) {
            EXPECT_EQ(run.out, Collecting + AllDone);
            EXPECT_EQ(run.status, 0);
        } else {
            // The folder is repeated as it was given on the command line, and the closing line is
            // missing because the run ends here.
            EXPECT_EQ(run.out, Collecting + "Error, could not read folder " + folder.string() + "\n");
            EXPECT_EQ(run.status, 255);
        }
        EXPECT_TRUE(folderNames(scratch.work()).empty());
    }
}

// `packName` is null exactly where `voiceId` is empty, so it may be read only after `voiceId` has
// been checked.
struct NameCase {
    const char* fileName;
    std::optional<uint32_t> voiceId;  // none: the file is skipped
    const char* packName;
};

// A name counts when it is a lower-case "v", one to nine digits with a value above zero, and a
// lower-case extension of a known format. Length is judged apart from value: "v000000001" has nine
// digits and gives 1, while "v0000000001" has ten and is skipped although its value is also 1.
// "v4294967295" would fit 32 bits but is skipped for its ten digits.
TEST(CliphoardCommand, NamingRuleGivesVoiceIds) {
    const std::vector<NameCase> cases = {
        {"v1.at3", 1, "at3.pak"},
        {"v1.ogg", 1, "ogg.pak"},
        {"v1.wav", 1, "wav.pak"},
        {"v000000001.at3", 1, "at3.pak"},
        {"v000000012.wav", 12, "wav.pak"},
        {"v999999999.at3", 999999999, "at3.pak"},
        {"v4294967295.at3", std::nullopt, nullptr},
        {"v0000000001.at3", std::nullopt, nullptr},
        {"v.at3", std::nullopt, nullptr},
        {"v0.at3", std::nullopt, nullptr},
        {"v00.ogg", std::nullopt, nullptr},
        {"V1.at3", std::nullopt, nullptr},
        {"v1.AT3", std::nullopt, nullptr},
        {"v1.Wav", std::nullopt, nullptr},
        {"v1a.at3", std::nullopt, nullptr},
        {"v-1.at3", std::nullopt, nullptr},
        {"v+1.at3", std::nullopt, nullptr},
        {"v 1.at3", std::nullopt, nullptr},
        {"x1.at3", std::nullopt, nullptr},
        {"v1.at3.txt", std::nullopt, nullptr},
        {"v1..at3", std::nullopt, nullptr},
        {"v1at3", std::nullopt, nullptr},
        {".at3", std::nullopt, nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        // A new folder per case keeps the pack of one name from being taken for the result of the
        // next.
        ScratchFolder scratch;
        writeFile(scratch.clips() / c.fileName, "clip");
        const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});
        EXPECT_EQ(run.status, 0);
        // A skipped file leaves no trace: no message, no pack and a status of 0.
        if (!c.voiceId) {
            EXPECT_EQ(run.out, Collecting + AllDone);
            EXPECT_TRUE(folderNames(scratch.work()).empty());
            // Goes on before the lines below use `packName`, which is null for a skipped name.
            continue;
        }
        EXPECT_EQ(run.out,
                  Collecting + "Creating " + c.packName + ", files: 1\n" + AllDone);
        ASSERT_EQ(folderNames(scratch.work()), std::vector<std::string>{c.packName});
        const Pack pack = readPack(scratch.work() / c.packName);
        // One entry puts the clip at 20, after the 8 header bytes and 12 bytes of index. The size
        // 4 is the length of "clip".
        EXPECT_EQ(pack.entries, (std::vector<PackEntry>{{*c.voiceId, 20, 4}}));
    }
}

// Leading zeros make two different file names give the same id, 12. The later one in the listing
// is reported by its path and left out, and the run still succeeds.
TEST(CliphoardCommand, DuplicateIdIsReportedAndTheFirstListedKept) {
    ScratchFolder scratch;
    writeFile(scratch.clips() / "v12.at3", clipBytes(1, 30));
    writeFile(scratch.clips() / "v012.at3", clipBytes(2, 40));
    writeFile(scratch.clips() / "v12.ogg", clipBytes(3, 50));
    std::vector<std::string> at3Names;
    // The order of a directory listing is unspecified, so the test reads it instead of assuming
    // it. This relies on the program seeing the same order in the unchanged folder.
    for (const std::string& name : folderNames(scratch.clips())) {
        if (name != "v12.ogg") at3Names.push_back(name);
    }
    const std::string& kept = at3Names.at(0);
    const std::string& dropped = at3Names.at(1);

    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});

    // The count is 1 because the duplicate is dropped before the pack is announced.
    EXPECT_EQ(run.out, Collecting + "Duplicate voice id: 12," +
                           messagePath(scratch.clips(), dropped) + "\n" +
                           "Creating at3.pak, files: 1\nCreating ogg.pak, files: 1\n" + AllDone);
    EXPECT_EQ(run.status, 0);
    const Pack at3 = readPack(scratch.work() / "at3.pak");
    const std::string keptBytes = readFile(scratch.clips() / kept);
    // The size is 30 or 40, depending on which file was listed first.
    EXPECT_EQ(at3.entries, (std::vector<PackEntry>{{12, 20, uint32_t(keptBytes.size())}}));
    EXPECT_EQ(at3.bytes.substr(20), keptBytes);
    // The same id in another format is no duplicate.
    const Pack ogg = readPack(scratch.work() / "ogg.pak");
    EXPECT_EQ(ogg.entries, (std::vector<PackEntry>{{12, 20, 50}}));
    EXPECT_EQ(ogg.bytes.substr(20), clipBytes(3, 50));
}

// The files are created with the formats mixed, so the order of the output cannot come from the
// order of creation. A format without clips gets neither a line nor a pack.
TEST(CliphoardCommand, PacksFollowFormatOrderAt3OggWav) {
    ScratchFolder scratch;
    for (const char* name : {"v5.wav", "v2.at3", "v9.wav", "v1.at3"}) {
        writeFile(scratch.clips() / name, name);
    }
    const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});
    EXPECT_EQ(run.out, Collecting + "Creating at3.pak, files: 2\nCreating wav.pak, files: 2\n" +
                           AllDone);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::exists(scratch.work() / "at3.pak"));
    EXPECT_TRUE(fs::exists(scratch.work() / "wav.pak"));
    EXPECT_FALSE(fs::exists(scratch.work() / "ogg.pak"));
}

// Progress is printed at full thousands and not for the remainder: 2500 clips give lines at 1000
// and 2000 and none at 2500, and 999 clips give none at all.
TEST(CliphoardCommand, ProgressLineAfterEveryThousandClips) {
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {999, ""},
        {2500, "1000 files done.\n2000 files done.\n"},
    };
    for (const auto& [count, progress] : cases) {
        SCOPED_TRACE(count);
        ScratchFolder scratch;
        for (uint32_t id = 1; id <= count; ++id) {
            writeFile(scratch.clips() / ("v" + std::to_string(id) + ".ogg"), "o");
        }
        const RunResult run = runCliphoard(scratch.work(), {scratch.clips().string()});
        EXPECT_EQ(run.out, Collecting + "Creating ogg.pak, files: " + std::to_string(count) +
                               "\n" + progress + AllDone);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(readPack(scratch.work() / "ogg.pak").count, count);
    }
}

// Output held in a buffer would be lost when the run is killed, so text that arrives here must
// have been passed on while the program was still running. The run has to stall at a known point
// for this, which the second pack provides.
TEST(CliphoardCommand, EachLineGoesIntoAPipeAsItHappens) {
    ScratchFolder scratch;
    for (uint32_t id = 1; id <= 2000; ++id) {
        writeFile(scratch.clips() / ("v" + std::to_string(id) + ".at3"), "a");
    }
    writeFile(scratch.clips() / "v1.ogg", "o");
    // A FIFO nobody reads in place of the ogg pack: the run waits there until it is killed.
    ASSERT_EQ(mkfifo((scratch.work() / "ogg.pak").c_str(), 0600), 0);
    // The closing line is left out because the run never gets past the second pack.
    const std::string printed = Collecting + "Creating at3.pak, files: 2000\n" +
                                "1000 files done.\n2000 files done.\nCreating ogg.pak, files: 1\n";

    // The 20 seconds are an upper bound: reading stops as soon as the expected text has arrived.
    EXPECT_EQ(outputBeforeKill(scratch.work(), {scratch.clips().string()}, printed,
                               std::chrono::seconds(20)),
              printed);
    // The first pack is finished before the second is announced, so it can be read back even
    // though the run was killed.
    EXPECT_EQ(readPack(scratch.work() / "at3.pak").count, 2000u);
}

}  // namespace
}  // namespace cliphoard_test
