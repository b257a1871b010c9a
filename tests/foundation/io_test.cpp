#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/game_context.h"
#include "firmware/stand_in.h"
#include "sys/firmware.h"
#include "test_media.h"

using testing_media::Machine;
using testing_media::readDeviceFile;
using testing_media::readFile;
using testing_media::wavClip;
using testing_media::writeFile;

namespace {

struct PathCase {
    const char* path;
    bool opens;
};

// GoogleTest finds this function through the namespace of PathCase, so it must stay beside that
// type. A failing case is then shown by its path instead of its raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class DevicePath : public testing::TestWithParam<PathCase> {};

}  // namespace

// The memory stick is a host folder; a path on it never reaches a file beside that folder.
TEST_P(DevicePath, ResolvesInsideItsDeviceOnly) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/inside.txt"), "in");
    // This file really exists where a path with one step too many upward would land, so a refused
    // open shows that the path was held back and not merely that nothing was there.
    writeFile(machine.memoryStick().parent_path() / "outside.txt", "out");
    const SceUID fd = sceIoOpen(GetParam().path, 1, 0777);
    EXPECT_EQ(fd >= 0, GetParam().opens) << fd;
    if (fd >= 0) sceIoClose(fd);
}

// Dots and doubled slashes are resolved as long as the path stays on the stick. The fifth path
// climbs three levels from a depth of two, which leaves the stick, and is refused although it
// names a way back in. A path without a device is refused too.
INSTANTIATE_TEST_SUITE_P(Paths, DevicePath,
                         testing::Values(PathCase{"ms0:/PSP/parlando/inside.txt", true},
                                         PathCase{"ms0:/PSP/./parlando/../parlando//inside.txt", true},
                                         PathCase{"ms0:/../outside.txt", false},
                                         PathCase{"ms0:/PSP/../../outside.txt", false},
                                         PathCase{"ms0:/PSP/parlando/../../../ms0/PSP/parlando/inside.txt", false},
                                         PathCase{"host0:/outside.txt", false}, PathCase{"outside.txt", false}));

TEST(DevicePathErrors, UnknownDeviceAndMissingFileFailWithTheirCodes) {
    Machine machine;
    EXPECT_EQ(sceIoOpen("host0:/x", 1, 0777), int(0x80020321));
    EXPECT_EQ(sceIoOpen("ms0:/missing.txt", 1, 0777), int(0x80010002));
    // Climbing off the stick gives the same code as a missing file; only an unknown device has
    // another.
    EXPECT_EQ(sceIoOpen("ms0:/../x", 1, 0777), int(0x80010002));
    EXPECT_EQ(standin::openFileCount(), 0);
}

namespace {

bool writeAll(const char* path, const std::string& bytes) {
    // 0x602 is write, create and truncate together, so an existing file is replaced and not added
    // to. A short write or an error code from the write makes the comparison below fail.
    const SceUID fd = sceIoOpen(path, 0x602, 0777);
    if (fd < 0) return false;
    const int put = sceIoWrite(fd, bytes.data(), SceSize(bytes.size()));
    sceIoClose(fd);
    return put == int(bytes.size());
}

}  // namespace

// A FAT memory stick holds only files and folders, so whatever else the host has at a path is
// not found there, for reading or writing, and finding that out never waits on it.
TEST(MemoryStickSpecialFiles, AreNotFoundAndNeverBlock) {
    Machine machine;
    const std::filesystem::path folder = machine.onStick("PSP/parlando");
    std::filesystem::create_directories(folder);
    // Opening a fifo on the host normally waits for the other end, and nobody opens it here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The links lead to devices, so the kind of the target has to be checked, not just that of the
    // name on the stick.
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    std::filesystem::create_symlink("/dev/full", folder / "full");
    for (const char* name : {"fifo", "zero", "full"}) {
        const std::string path = std::string("ms0:/PSP/parlando/") + name;
        EXPECT_EQ(sceIoOpen(path.c_str(), 1, 0777), int(0x80010002)) << name;
        EXPECT_EQ(sceIoOpen(path.c_str(), 0x602, 0777), int(0x80010002)) << name;
        EXPECT_EQ(sceIoDopen(path.c_str()), int(0x80010002)) << name;
    }
    EXPECT_EQ(standin::openFileCount(), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
}

// Like FAT: any letter case finds a name, and a name keeps the case it was created with.
TEST(MemoryStickLetterCase, NamesMatchInAnyCaseAndKeepTheirOwn) {
    Machine machine;
    // Leaves the folder in capitals as the only match, on a host that tells letter case apart. A
    // folder that is not there is no error for remove_all.
    std::filesystem::remove_all(machine.onStick("PSP/parlando"));
    writeFile(machine.onStick("PSP/PARLANDO/Zero/v1.WAV"), "clip");
    EXPECT_EQ(readDeviceFile("ms0:/psp/parlando/ZERO/V1.wav"), "clip");
    const SceUID folder = sceIoDopen("ms0:/PSP/parlando/zero");
    EXPECT_GE(folder, 0);
    sceIoDclose(folder);

    ASSERT_TRUE(writeAll("ms0:/PSP/parlando/Settings.Ini", "first"));
    // The second write must find the file made by the first and replace its contents, not create
    // another beside it.
    ASSERT_TRUE(writeAll("ms0:/psp/PARLANDO/SETTINGS.INI", "second"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(machine.onStick("PSP/PARLANDO")))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Settings.Ini", "Zero"}));
    EXPECT_EQ(readFile(machine.onStick("PSP/PARLANDO/Settings.Ini")), "second");
}

TEST(MemoryStickLetterCase, AnExactNameIsPreferredWhereTheHostHoldsSeveral) {
    Machine machine;
    writeFile(machine.onStick("a.txt"), "lower");
    writeFile(machine.onStick("A.TXT"), "upper");
    // Neither of these two names is exactly b.txt. B.TXT wins because the byte of B, 0x42, comes
    // before that of b, 0x62. The test needs a host file system that keeps such names apart.
    writeFile(machine.onStick("b.TXT"), "mixed");
    writeFile(machine.onStick("B.TXT"), "upper");
    EXPECT_EQ(readDeviceFile("ms0:/a.txt"), "lower");
    EXPECT_EQ(readDeviceFile("ms0:/A.TXT"), "upper");
    EXPECT_EQ(readDeviceFile("ms0:/b.txt"), "upper") << "without an exact name, the first by byte order";
}

TEST(MemoryStickLetterCase, StartUpFindsClipFoldersAndSettingsWrittenInCapitals) {
    Machine machine;
    std::filesystem::remove_all(machine.onStick("PSP/parlando"));
    writeFile(machine.onStick("PSP/PARLANDO/ZERO/WAV/v1.wav"), wavClip(1, 22050, std::vector<int16_t>(100)));
    writeFile(machine.onStick("PSP/PARLANDO/PARLANDO.INI"), "Volume = 40\r\n");
    machine.startPlugin();
    EXPECT_STREQ(parlando::gameContext.format, "wav");
    // Only the first 13 characters, the line with its line end, are compared, so text that follows
    // them does not matter.
    EXPECT_EQ(readFile(machine.onStick("PSP/PARLANDO/PARLANDO.INI")).substr(0, 13), "Volume = 40\r\n");
    // Start-up must use the file in capitals and not write a second one in small letters.
    EXPECT_FALSE(std::filesystem::exists(machine.onStick("PSP/PARLANDO/parlando.ini")));
}

// The read log is for tests that ask for it, and holds a bounded number of reads.
TEST(IoReadLog, IsOffUntilStartedAndKeepsOnlyTheFirstReads) {
    Machine machine;
    writeFile(machine.onStick("byte.bin"), std::string(10, 'x'));
    const SceUID fd = sceIoOpen("ms0:/byte.bin", 1, 0777);
    ASSERT_GE(fd, 0);
    char byte = 0;
    // This read comes before the log is started and is not recorded, but it moves the file on by
    // one byte, which is why the first record has position 1.
    EXPECT_EQ(sceIoRead(fd, &byte, 1), 1);
    EXPECT_TRUE(standin::ioReadLog().empty());

    standin::startIoReadLog();
    EXPECT_EQ(sceIoRead(fd, &byte, 1), 1);
    // With the read above, the limit is passed by 6 reads, and those are dropped.
    for (size_t i = 0; i < standin::MaxIoReadRecords + 5; ++i) sceIoRead(fd, &byte, 1);
    sceIoClose(fd);
    const std::vector<standin::IoReadRecord> log = standin::ioReadLog();
    ASSERT_EQ(log.size(), standin::MaxIoReadRecords);
    EXPECT_EQ(log[0].path, "ms0:/byte.bin");
    EXPECT_EQ(log[0].position, 1);
    EXPECT_EQ(log[0].result, 1);
    // The file has 10 bytes, so the reads after the tenth return 0. The last record kept is one of
    // these, since reads at the end of the file are logged as well.
    EXPECT_EQ(log.back().result, 0);
}
