#include <gtest/gtest.h>

#include "stand_in.h"
#include "sys/firmware.h"
#include "test_media.h"

using testing_media::Machine;
using testing_media::writeFile;

namespace {

struct PathCase {
    const char* path;
    bool opens;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class DevicePath : public testing::TestWithParam<PathCase> {};

}  // namespace

// The memory stick is a host folder; a path on it never reaches a file beside that folder.
TEST_P(DevicePath, ResolvesInsideItsDeviceOnly) {
    Machine machine;
    writeFile(machine.onStick("PSP/parlando/inside.txt"), "in");
    writeFile(machine.memoryStick().parent_path() / "outside.txt", "out");
    const SceUID fd = sceIoOpen(GetParam().path, 1, 0777);
    EXPECT_EQ(fd >= 0, GetParam().opens) << fd;
    if (fd >= 0) sceIoClose(fd);
}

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
    EXPECT_EQ(sceIoOpen("ms0:/../x", 1, 0777), int(0x80010002));
    EXPECT_EQ(standin::openFileCount(), 0);
}
