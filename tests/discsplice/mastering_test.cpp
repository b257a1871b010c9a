// Whole insertions on images made by the common mastering tools, with files of the image lying behind
// the files that the file list names: each file of every tree of the image reads back as it was.

#include <gtest/gtest.h>

#include "disc_checks.h"
#include "run_fixture.h"

namespace disctest {
namespace {

class MasteredDisc : public DiscspliceTest, public ::testing::WithParamInterface<Mastering> {
protected:
    // The sector behind the file list's last file that is no scenario file.
    static std::uint64_t firstFree(const Disc& disc, const std::string& prefix) {
        const Extent& last = disc.extents.at(lowercase(prefix + "zz.dat"));
        return last.sector + span(last.size);
    }
};

// The game's files once in PSP_GAME/USRDIR, as on a handheld disc, and once in the root, which
// some tools lay out before PSP_GAME.
TEST_P(MasteredDisc, RunsChangeOnlyTheFileListTheMc1FileAndFreeSectors) {
    for (const std::string folder : {"PSP_GAME/USRDIR", ""}) {
        SCOPED_TRACE("file list in /" + folder);
        const std::string prefix = folder.empty() ? "" : folder + "/";
        fs::remove_all(work / "disc");
        DiscLayout layout = handheldLayout(folder);
        layout.mastering = GetParam().command;
        const Disc disc = buildDisc(work / "disc", layout);
        const std::uint64_t e = firstFree(disc, prefix);
        bool behind = false;
        for (const auto& [name, extent] : disc.extents) behind = behind || (extent.sector >= e && name != disc.list);
        ASSERT_TRUE(behind) << "no file of the image lies behind the listed ones";

        const std::map<std::string, Bytes> first = {
            {"a.bin", pattern(9000, 41)}, {"b.bin", pattern(4096, 42)}, {"c.bin", pattern(10, 43)}};
        for (const auto& [name, bytes] : first) scenario(name, bytes);
        ASSERT_EQ(afterFoundLines(insert(disc).output),
                  addedLine("a.bin") + addedLine("b.bin") + addedLine("c.bin") + doneLine(3, 0));
        const Bytes once = readBytes(disc.image);
        for (const auto& [name, bytes] : first) expectCopy(once, recordsByName(once, disc)[name.substr(0, 1)], bytes);
        const Extent& mc1 = disc.extents.at(lowercase(prefix + "ev.mc1"));
        EXPECT_EQ(imageBytes(once, mc1.sector, mc1.size), mc1File(4, {"_.bin", "_.bin", "zz.bin", "_.bin"}));
        expectTreeReadable(disc, once, work);

        ASSERT_EQ(insert(disc).status, 0);
        EXPECT_TRUE(readBytes(disc.image) == once) << "a repeat run changed the image";

        // Fewer files, one of them changed: the earlier copies stay whole.
        fs::remove(scns / "a.bin");
        fs::remove(scns / "c.bin");
        scenario("b.bin", pattern(3000, 44));
        ASSERT_EQ(insert(disc).status, 0);
        const Bytes later = readBytes(disc.image);
        auto records = recordsByName(later, disc);
        expectCopy(later, records["a"], first.at("a.bin"));
        expectCopy(later, records["b"], pattern(3000, 44));
        expectCopy(later, records["c"], first.at("c.bin"));
        expectTreeReadable(disc, later, work);
        fs::remove_all(scns);
        fs::create_directories(scns);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, MasteredDisc, ::testing::ValuesIn(masterings()),
                         [](const ::testing::TestParamInfo<Mastering>& info) { return info.param.name; });

// Rock Ridge spells "data.lst" in its NM entry where the ISO 9660 identifier is "DATA.LST;1": the
// file list the game reads under its identifier is not there.
TEST_F(DiscspliceTest, RockRidgeNameIsNoFileList) {
    DiscLayout layout = handheldLayout("PSP_GAME/USRDIR");
    layout.mastering = "xorriso -as mkisofs -R -J";
    const Disc disc = buildDisc(work / "disc", layout);
    const Bytes image = readBytes(disc.image);
    ASSERT_NE(std::string(image.begin(), image.end()).find(std::string("data.lst", 9)), std::string::npos);
    scenario("a.bin", pattern(10, 1));
    const RunResult result = insert(disc);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Scn File Found :a.bin\ndata.lst not found\n");
    EXPECT_EQ(readBytes(disc.image), image);
}

// Byte position of the directory record whose identifier is the name, in the image's first tree.
std::size_t recordOf(const Bytes& image, const std::string& name) {
    const std::string text(image.begin(), image.end());
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at >= 33 && image[at - 1] == name.size() && image[at - 33] >= 33 + name.size()) return at - 33;
    }
    throw std::runtime_error("no record of " + name);
}

TEST_F(DiscspliceTest, DirectoryTreeThatCannotBeReadWholeIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    const Case cases[] = {
        {"directory past the end of the image", [](Bytes& image) { putLe32(image, recordOf(image, "PSP_GAME") + 2, 0xFFFFF0); }},
        {"record shorter than its fields", [](Bytes& image) { image[recordOf(image, "PSP_GAME")] = 20; }},
        {"continuation area past the end of the image",
         [](Bytes& image) {
             const std::string text(image.begin(), image.end());
             const std::size_t entry = text.find(std::string("CE\x1c\x01", 4));
             ASSERT_NE(entry, std::string::npos);
             putLe32(image, entry + 4, 0xFFFFF0);
         }},
    };
    scenario("a.bin", pattern(10, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work / "disc");
        DiscLayout layout = handheldLayout("PSP_GAME/USRDIR");
        layout.mastering = masterings().front().command;
        const Disc disc = buildDisc(work / "disc", layout);
        Bytes image = readBytes(disc.image);
        c.damage(image);
        writeBytes(disc.image, image);
        const RunResult result = insert(disc);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Scn File Found :a.bin\nDirectory tree of iso unreadable.\n");
        EXPECT_EQ(readBytes(disc.image), image);
    }
}

}  // namespace
}  // namespace disctest
