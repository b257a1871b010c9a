/*
 * Builds a small ISO image with xorriso, mounts it and reads it back through the sceIo calls, by
 * name and by raw sector. Further tests change directory records in the image's bytes and mount it
 * again, expecting either a refusal that names the record or a disc whose lookups still end. An
 * altered image takes effect only after it is written back and mounted anew. Mounts are state
 * shared between tests, so the fixture resets the firmware before and after each one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "firmware/stand_in.h"
#include "sys/firmware.h"
#include "test_media.h"

using testing_media::readDeviceFile;
using testing_media::readFile;
using testing_media::TempFolder;
using testing_media::writeFile;

namespace {

class IsoDisc : public testing::Test {
protected:
    void SetUp() override {
        standin::resetFirmware();
        writeFile(folder.path() / "tree/UMD_DATA.BIN", "NPJH-50473|0000");
        big.resize(5000);
        // 5000 bytes span three sectors, so a whole read crosses sector borders. The pattern
        // repeats every 26 bytes, which doesn't divide 2048, so a swapped or repeated sector would
        // show.
        for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
        writeFile(folder.path() / "tree/PSP_GAME/USRDIR/data.lst", big);
        image = folder.path() / "disc.iso";
        // The option keeps names such as data.lst as they are instead of turning them into the
        // short upper-case form. xorriso has to be installed, or the assertion below ends the
        // test.
        const std::string command = "xorriso -as mkisofs -quiet -untranslated-filenames -o " + image.string() + " " +
                                    (folder.path() / "tree").string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(standin::mountDisc("disc0", image.string()), "");
    }
    void TearDown() override { standin::resetFirmware(); }

    TempFolder folder;
    std::filesystem::path image;
    std::string big;
};

TEST_F(IsoDisc, FilesReadWholeByNameInAnyLetterCase) {
    EXPECT_EQ(readDeviceFile("disc0:/UMD_DATA.BIN"), "NPJH-50473|0000");
    EXPECT_EQ(readDeviceFile("disc0:/umd_data.bin"), "NPJH-50473|0000");
    EXPECT_EQ(readDeviceFile("disc0:/PSP_GAME/USRDIR/data.lst"), big);
    // The tree has no SYSDIR folder, so "SYSDIR/.." must cancel out in the path itself, before any
    // name is looked up.
    EXPECT_EQ(readDeviceFile("disc0:/PSP_GAME/./SYSDIR/../USRDIR/DATA.LST"), big);
}

TEST_F(IsoDisc, FoldersProbeAndMissingNamesFail) {
    const SceUID dir = sceIoDopen("disc0:/PSP_GAME/USRDIR");
    EXPECT_GE(dir, 0);
    EXPECT_EQ(sceIoDclose(dir), 0);
    EXPECT_LT(sceIoDopen("disc0:/PSP_GAME/USRDIR/data.lst"), 0);
    // A folder opened as a file gives the same code as a missing name. A path that climbs above
    // the root is refused too, not cut back to the root, where UMD_DATA.BIN does exist.
    EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR", 1, 0777), int(0x80010002));
    EXPECT_EQ(sceIoOpen("disc0:/nothing.bin", 1, 0777), int(0x80010002));
    EXPECT_EQ(sceIoOpen("disc0:/../UMD_DATA.BIN", 1, 0777), int(0x80010002));
}

TEST_F(IsoDisc, ReadOnlyAndSeeksWithinTheFile) {
    // Flags 0x602 ask to write, create and truncate; the disc must refuse although the file
    // exists.
    EXPECT_EQ(sceIoOpen("disc0:/UMD_DATA.BIN", 0x602, 0777), int(0x8001B004));
    const SceUID fd = sceIoOpen("disc0:/PSP_GAME/USRDIR/data.lst", 1, 0777);
    ASSERT_GE(fd, 0);
    // Ten bytes before the end of 5000 is 4990. The read asks for 20 and gets the 10 that are
    // left, and the next one returns 0, not an error. Seeking before the start gives -1.
    EXPECT_EQ(sceIoLseek(fd, -10, 2), 4990);
    char tail[20] = {};
    EXPECT_EQ(sceIoRead(fd, tail, sizeof tail), 10);
    EXPECT_EQ(std::string(tail, 10), big.substr(4990));
    EXPECT_EQ(sceIoRead(fd, tail, sizeof tail), 0);
    EXPECT_EQ(sceIoLseek(fd, -1, 0), -1);
    sceIoClose(fd);
}

TEST_F(IsoDisc, RawSectorPathsReadTheImageDirectly) {
    const std::string bytes = readFile(image);
    const size_t at = bytes.find("NPJH-50473|0000");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(at % 2048, 0u);
    char path[64];
    // The path takes the sector number and the size in hexadecimal. Size 10 is shorter than the
    // file's text, so the read must stop after "NPJH-50473" although the sector goes on.
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%zx_size0x%x", at / 2048, 10);
    EXPECT_EQ(readDeviceFile(path), "NPJH-50473");
}

// The image as bytes, with a record's fields changed in place.
struct ImageBytes {
    std::string bytes;

    // Start of the directory record whose name begins with `name` (not its path table entry).
    size_t recordOf(const std::string& name) const {
        // In an ISO 9660 directory record the name starts at byte 33, its length is the byte
        // before it, and byte 0 holds the record's length, at least 34 with a name of one
        // character. Matches that fail these checks, such as a path table entry, are passed over.
        for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1))
            if (at >= 33 && uint8_t(bytes[at - 1]) >= name.size() && uint8_t(bytes[at - 33]) >= 34) return at - 33;
        ADD_FAILURE() << name << " has no record";
        return 0;
    }
    // ISO 9660 stores these numbers twice, little-endian and then big-endian. Only the
    // little-endian half is changed, so the cases rest on the reader using that one.
    void put32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
    }
};

// The primary volume descriptor is in sector 16 and holds the root folder's record at byte 156, so
// at 32924 in the image. In any record the sector is at + 2 and the size at + 10.
constexpr size_t RootRecord = 16 * 2048 + 156;

struct BrokenImage {
    const char* what;
    void (*breakIt)(ImageBytes&);
    const char* why;  // the start of the refusal
};

void PrintTo(const BrokenImage& c, std::ostream* os) { *os << c.what; }

// Adds the parameter to the existing fixture, so the plain IsoDisc tests can go on without one.
class IsoDiscBroken : public IsoDisc, public testing::WithParamInterface<BrokenImage> {};

}  // namespace

// Every size the image states is held against the image's own size when it is mounted, before
// anything is read or allocated by it.
TEST_P(IsoDiscBroken, IsRefusedWhenMountedWithWhatIsWrong) {
    ImageBytes image{readFile(this->image)};
    GetParam().breakIt(image);
    writeFile(this->image, image.bytes);
    // Mounted under a second name, while the intact image is already mounted as disc0. The
    // alterations keep the image's length, so the size in the message is that of the bytes just
    // written.
    const std::string why = standin::mountDisc("disc1", this->image.string());
    EXPECT_EQ(why.rfind(GetParam().why, 0), 0u) << why;
    EXPECT_NE(why.find("runs past the image's end (" + std::to_string(image.bytes.size()) + " bytes)"),
              std::string::npos)
        << why;
}

// The message gives the record's path from the root and its sector in decimal: 0x00FFFFFF is
// 16777215 and 0x10000000 is 268435456. File and folder records are both covered, each with a bad
// size, so neither kind may go unchecked.
INSTANTIATE_TEST_SUITE_P(
    Records, IsoDiscBroken,
    testing::Values(
        BrokenImage{"root folder size", [](ImageBytes& i) { i.put32(RootRecord + 10, 0xFFFFFFFF); },
                    "the root folder (sector "},
        BrokenImage{"root folder sector", [](ImageBytes& i) { i.put32(RootRecord + 2, 0x00FFFFFF); },
                    "the root folder (sector 16777215, "},
        BrokenImage{"file size", [](ImageBytes& i) { i.put32(i.recordOf("data.lst") + 10, 0xFFFFFFFF); },
                    "PSP_GAME/USRDIR/data.lst (sector "},
        BrokenImage{"file sector", [](ImageBytes& i) { i.put32(i.recordOf("UMD_DATA") + 2, 0x10000000); },
                    "UMD_DATA.BIN (sector 268435456, "},
        BrokenImage{"folder size", [](ImageBytes& i) { i.put32(i.recordOf("USRDIR") + 10, 0xFFFFFFFF); },
                    "PSP_GAME/USRDIR (sector "}));

TEST_F(IsoDisc, AFolderThatPointsBackAtTheRootMountsAndLookupsEnd) {
    ImageBytes bytes{readFile(image)};
    const size_t usrdir = bytes.recordOf("USRDIR");
    // Copies the root's sector and size, which makes USRDIR list the root's contents again.
    // Walking the folders would never end without a guard. A path may still go round the loop as
    // often as it spells out, while data.lst can no longer be reached.
    std::memcpy(&bytes.bytes[usrdir + 2], &bytes.bytes[RootRecord + 2], 4);
    std::memcpy(&bytes.bytes[usrdir + 10], &bytes.bytes[RootRecord + 10], 4);
    writeFile(image, bytes.bytes);
    ASSERT_EQ(standin::mountDisc("disc0", image.string()), "");
    EXPECT_EQ(readDeviceFile("disc0:/PSP_GAME/USRDIR/PSP_GAME/USRDIR/UMD_DATA.BIN"), "NPJH-50473|0000");
    EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR/data.lst", 1, 0777), int(0x80010002));
}

TEST_F(IsoDisc, RawSectorRunsPastTheImageAreNotFound) {
    const uint64_t sectors = readFile(image).size() / 2048;
    char path[64];
    // The last sector with 0x800 bytes ends exactly at the image's end and opens; one byte more is
    // refused. The size 0xffffffff from sector 0x10 covers a run far longer than the image.
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%llx_size0x800", (unsigned long long)(sectors - 1));
    const SceUID last = sceIoOpen(path, 1, 0777);
    EXPECT_GE(last, 0);
    sceIoClose(last);
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%llx_size0x801", (unsigned long long)(sectors - 1));
    EXPECT_EQ(sceIoOpen(path, 1, 0777), int(0x80010002));
    EXPECT_EQ(sceIoOpen("disc0:/sce_lbn0x10_size0xffffffff", 1, 0777), int(0x80010002));
}

// Only regular files are images: a FIFO or a device node is refused at once, never read.
TEST(IsoDiscImage, OnlyARegularFileThatHoldsAnImageIsServed) {
    TempFolder folder;
    // 40000 bytes reach past sector 16, which ends at 34816, so the file is refused for what it
    // holds there and not for being too short.
    writeFile(folder.path() / "not.iso", std::string(40000, 'x'));
    const std::string fifo = (folder.path() / "fifo.iso").string();
    // Opening a FIFO to read normally blocks until a writer appears, so the kind of file has to be
    // checked first or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {{(folder.path() / "not.iso").string(), "it is not an ISO 9660 image"},
                 {(folder.path() / "missing.iso").string(), "it cannot be opened: "},
                 {fifo, "it is neither a folder nor a regular file"},
                 {"/dev/zero", "it is neither a folder nor a regular file"}};
    // Compares only the start of the reason, since the text after "it cannot be opened: " comes
    // from the system.
    for (const auto& c : cases) EXPECT_EQ(standin::mountDisc("disc0", c.path).rfind(c.why, 0), 0u) << c.path;
}
