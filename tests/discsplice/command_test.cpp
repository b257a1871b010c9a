// The command line, the scenario folder and every stop before the image is written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "disc_checks.h"
#include "run_fixture.h"

namespace disctest {
namespace {

const std::string Usage = "Usage :\n\tdiscsplice iso dir_scns\n";

TEST(DiscspliceCommand, FewerThanTwoArgumentsPrintUsageAndSucceed) {
    // The second set holds an image path but no scenario folder, which still counts as too few
    // arguments.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/nonexistent/game.iso"}}) {
        const RunResult result = runDiscsplice(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, Usage);
    }
    // The lone path must not have been created as a side effect of trying to open it.
    EXPECT_FALSE(fs::exists("/nonexistent/game.iso"));
}

TEST_F(DiscspliceTest, NoScenarioFileEndsWithStatusOneWithoutOpeningTheImage) {
    fs::create_directories(work / "folders" / "sub");
    writeBytes(work / "folders" / "sub" / "a.bin", pattern(10, 1));
    fs::create_directories(work / "empty");
    // The image is absent on purpose. If it were opened before the scenario folder was searched,
    // "Open iso failed." would appear in the output.
    const fs::path image = work / "absent.iso";
    // The third folder holds a.bin only inside "sub", which shows that subfolders are not
    // searched.
    for (const fs::path& folder : {work / "missing", work / "empty", work / "folders"}) {
        const RunResult result = runDiscsplice({image.string(), folder.string()});
        EXPECT_EQ(result.status, 1) << folder;
        EXPECT_EQ(result.output, "No Scn File Found\n") << folder;
    }
    EXPECT_FALSE(fs::exists(image));
}

TEST_F(DiscspliceTest, ImageThatCannotBeOpenedEndsWithStatusOne) {
    scenario("a.bin", pattern(10, 1));
    fs::create_directories(work / "folder.iso");
    for (const fs::path& image : {work / "absent.iso", work / "folder.iso"}) {
        const RunResult result = runDiscsplice({image.string(), scns.string()});
        EXPECT_EQ(result.status, 1) << image;
        EXPECT_EQ(result.output, "Scn File Found :a.bin\nOpen iso failed.\n") << image;
    }
    // An open that creates missing files would have left an empty image here.
    EXPECT_FALSE(fs::exists(work / "absent.iso"));
}

// Where the directory record of "data.lst" can go wrong; each case must leave the image as it was.
struct ListCase {
    const char* what;
    Identifier identifier;
    std::size_t zeroedField;  // 0: none; else offset from the identifier (-31 extent, -23 length)
};

TEST_F(DiscspliceTest, FileListNotFoundLeavesImageUntouched) {
    const ListCase cases[] = {
        {"version suffix", Identifier::Versioned, 0},
        {"capitals", Identifier::Capitals, 0},
        {"start sector 0", Identifier::Plain, 31},
        {"length 0", Identifier::Plain, 23},
    };
    scenario("a.bin", pattern(10, 1));
    for (const ListCase& c : cases) {
        fs::remove_all(work / "disc");
        DiscLayout layout = gameLayout();
        layout.identifier = c.identifier;
        // Reserves 64 bytes in the image, well after the directory, where the cases with a zeroed
        // field put a second record.
        layout.files["fake.dat"] = Bytes(64, 0x20);
        Disc disc = buildDisc(work / "disc", layout);
        Bytes image = readBytes(disc.image);
        // Copied before the image is patched, so the search below finds the real record.
        const std::string text(image.begin(), image.end());
        if (c.zeroedField != 0) {
            // A later, valid-looking match must not be tried once the first one has a zero field.
            Bytes fake(64, 0);
            // The decoy carries the true sector and length of data.lst, so a program that went on
            // to it would succeed and fail this test.
            putLe32(fake, 2, disc.extents.at("data.lst").sector);
            putLe32(fake, 10, disc.extents.at("data.lst").size);
            // Nine bytes: the eight letters and the zero after them. With the zero included, a
            // name followed by a version suffix does not match.
            const std::string name("data.lst", 9);
            std::copy(name.begin(), name.end(), fake.begin() + 33);
            std::copy(fake.begin(), fake.end(), image.begin() + disc.extents.at("fake.dat").sector * 2048);
            const std::size_t first = text.find(std::string("data.lst", 9));
            // If the decoy came first, it would be the first match and the case would prove
            // nothing.
            ASSERT_LT(first, disc.extents.at("fake.dat").sector * 2048u) << c.what;
            // The identifier starts at byte 33 of a directory record, so 31 bytes back is byte 2,
            // the start sector, and 23 back is byte 10, the length. These are the fields that
            // putLe32 fills in the decoy.
            putLe32(image, first - c.zeroedField, 0);
            writeBytes(disc.image, image);
        }
        const RunResult result = insert(disc);
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.output, "Scn File Found :a.bin\ndata.lst not found\n") << c.what;
        // For the patched cases image already holds the decoy and the zeroed field, so the
        // comparison is with what the program was given.
        EXPECT_EQ(readBytes(disc.image), image) << c.what;
    }
}

TEST_F(DiscspliceTest, MatchInsideSystemAreaIsNoRecord) {
    Disc disc = buildDisc(work / "disc", gameLayout());
    Bytes image = readBytes(disc.image);
    const std::string name("data.lst", 9);
    // With the name at byte 5, its record would have to start at 5 - 33 = -28, before the image.
    // Such a match is passed over and the search goes on, unlike a match with a zero field, which
    // ends it.
    std::copy(name.begin(), name.end(), image.begin() + 5);
    writeBytes(disc.image, image);
    scenario("a.bin", pattern(10, 1));
    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Scn File Found :a.bin\nFile Added :a.bin\n" + doneLine(1, 0));
}

TEST_F(DiscspliceTest, MissingBinOrMc1ExtensionLeavesImageUntouched) {
    // An extension takes four bytes, the last of them zero for a three-letter one. "binx" fills
    // all four and so is not "bin", and "mc1x" is likewise not "mc1". The third table simply has
    // no mc1.
    const std::vector<std::vector<std::string>> tables = {
        {std::string("binx"), "mc1", "dat"},  // no zero in the fourth byte
        {"bin", std::string("mc1x"), "dat"},
        {"bin", "dat"},
        {},  // byte 4 is zero: no table at all
    };
    scenario("a.bin", pattern(10, 1));
    for (const auto& slots : tables) {
        fs::remove_all(work / "disc");
        DiscLayout layout = gameLayout();
        layout.slots = slots;
        const Disc disc = buildDisc(work / "disc", layout);
        const Bytes image = readBytes(disc.image);
        const RunResult result = insert(disc);
        EXPECT_EQ(result.status, 1) << slots.size();
        EXPECT_EQ(result.output, "Scn File Found :a.bin\nbin or mc1 not found\n");
        EXPECT_EQ(readBytes(disc.image), image);
    }
}

// A file list with no other file than the scenario files, or one that leads into the volume
// descriptors, still gets its copies behind the image, where they take nothing of it.
TEST_F(DiscspliceTest, FileListOfScenarioFilesAlonePlacesBehindTheImage) {
    // The first set adds nothing to the two scenario records. The second adds a file at sector 0,
    // too low to place anything behind it.
    const std::vector<std::vector<ListRecord>> others = {{}, {{"boot", Dat, "", 0, 100}}};
    scenario("a.bin", Bytes{});
    scenario("b.bin", pattern(10, 2));
    for (const auto& extra : others) {
        fs::remove_all(work / "disc");
        DiscLayout layout = gameLayout();
        layout.records = {{"a", Bin, "a.bin"}, {"b", Bin, "b.bin"}};
        layout.records.insert(layout.records.end(), extra.begin(), extra.end());
        const Disc disc = buildDisc(work / "disc", layout);
        const Bytes before = readBytes(disc.image);
        // Measured before the run, because the copies make the image longer.
        const std::uint64_t end = imageEnd(before);
        const RunResult result = insert(disc);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(afterFoundLines(result.output), addedLine("a.bin") + addedLine("b.bin") + doneLine(2, 0));
        const Bytes after = readBytes(disc.image);
        // a.bin is empty, yet its record is still given a place, the first sector behind the old
        // end.
        EXPECT_EQ(recordsByName(after, disc)["a"].sector, end);
        // Three areas may change: the file list, the volume size, which ISO 9660 stores twice in 4
        // bytes each for the two byte orders, and two new sectors, room for one per copy.
        expectChangesWithin(before, after,
                            {extentBytes(disc.extents.at("data.lst")), {VolumeSizeOffset, VolumeSizeOffset + 8},
                             sectors(end, 2)});
    }
}

// Placement is worked out whole before the first write, so a refused run writes nothing at all.
TEST_F(DiscspliceTest, CopyThatWouldPass4GiBLeavesImageUntouched) {
    scenario("a.bin", Bytes{});
    scenario("b.bin", pattern(10, 2));
    DiscLayout layout = gameLayout();
    // 4 GiB is 0x200000 sectors of 2048 bytes, so this record starts two sectors short of the
    // limit. Placement gets past a.bin and stops at b.bin, and the image must not show the part
    // that did fit.
    layout.records = {{"a", Bin, "a.bin"}, {"b", Bin, "b.bin"}, {"far", Dat, "", 0x1FFFFE, 0}};
    const Disc disc = buildDisc(work / "disc", layout);
    const Bytes image = readBytes(disc.image);
    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(afterFoundLines(result.output), "Image full, cannot place :b.bin\n");
    EXPECT_EQ(readBytes(disc.image), image);
}

// A FIFO would block an open or a read without end, a device would be read without end.
TEST_F(DiscspliceTest, FifosAndDevicesAreNoImageAndNoScenarioFile) {
    if (windowsProgram()) GTEST_SKIP() << "FIFOs and devices are this system's";
    ASSERT_EQ(mkfifo((work / "fifo.iso").c_str(), 0600), 0);
    scenario("a.bin", pattern(10, 1));
    for (const fs::path& image : {work / "fifo.iso", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        const RunResult result = runDiscsplice({image.string(), scns.string()}, 20);
        EXPECT_EQ(result.status, 1) << image;
        EXPECT_EQ(result.output, "Scn File Found :a.bin\nOpen iso failed.\n") << image;
    }

    const Disc disc = buildDisc(work / "disc", gameLayout());
    // The FIFO takes over the name a.bin, and mkfifo fails on a path that exists.
    fs::remove(scns / "a.bin");
    ASSERT_EQ(mkfifo((scns / "a.bin").c_str(), 0600), 0);
    // The link has an ordinary scenario name, so the check has to look at what it leads to.
    fs::create_symlink("/dev/zero", scns / "b.bin");
    const RunResult alone = runDiscsplice({disc.image.string(), scns.string()}, 20);
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.output, "No Scn File Found\n");
    // Beside a regular file, the FIFO and the device are passed over without a line of their own,
    // and they do not count as failures in the closing line either.
    scenario("c.bin", pattern(10, 3));
    const RunResult beside = runDiscsplice({disc.image.string(), scns.string()}, 20);
    EXPECT_EQ(beside.status, 0);
    EXPECT_EQ(beside.output, "Scn File Found :c.bin\n" + addedLine("c.bin") + doneLine(1, 0));
}

TEST_F(DiscspliceTest, ScenarioFileOf4GiBIsRefusedBeforeTheImageIsOpened) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    const Bytes image = readBytes(disc.image);
    {
        // The block closes the stream before the file is resized through its path.
        std::ofstream big(scns / "big.bin", std::ios::binary);
    }
    // 2^32 is one more than a 32-bit size can hold. Cut to 32 bits it would be 0, and the file
    // would pass for an empty one.
    fs::resize_file(scns / "big.bin", std::uint64_t{1} << 32);  // sparse: takes no disk space
    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 1);
    // The refusal is the whole output: there is no "Scn File Found" line before it and nothing
    // about the image after it.
    EXPECT_EQ(result.output, "Scn File too large :big.bin\n");
    EXPECT_EQ(readBytes(disc.image), image);
}

}  // namespace
}  // namespace disctest
