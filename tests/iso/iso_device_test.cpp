#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "stand_in.h"
#include "sys/firmware.h"
#include "test_media.h"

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
        for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
        writeFile(folder.path() / "tree/PSP_GAME/USRDIR/data.lst", big);
        image = folder.path() / "disc.iso";
        const std::string command = "xorriso -as mkisofs -quiet -untranslated-filenames -o " + image.string() + " " +
                                    (folder.path() / "tree").string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(standin::mountDisc("disc0", image.string()));
    }
    void TearDown() override { standin::resetFirmware(); }

    std::string readAll(const char* path) {
        const SceUID fd = sceIoOpen(path, 1, 0777);
        if (fd < 0) return "<" + std::to_string(fd) + ">";
        std::string bytes;
        char chunk[1000];
        for (int got; (got = sceIoRead(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
        sceIoClose(fd);
        return bytes;
    }

    TempFolder folder;
    std::filesystem::path image;
    std::string big;
};

}  // namespace

TEST_F(IsoDisc, FilesReadWholeByNameInAnyLetterCase) {
    EXPECT_EQ(readAll("disc0:/UMD_DATA.BIN"), "NPJH-50473|0000");
    EXPECT_EQ(readAll("disc0:/umd_data.bin"), "NPJH-50473|0000");
    EXPECT_EQ(readAll("disc0:/PSP_GAME/USRDIR/data.lst"), big);
    EXPECT_EQ(readAll("disc0:/PSP_GAME/./SYSDIR/../USRDIR/DATA.LST"), big);
}

TEST_F(IsoDisc, FoldersProbeAndMissingNamesFail) {
    const SceUID dir = sceIoDopen("disc0:/PSP_GAME/USRDIR");
    EXPECT_GE(dir, 0);
    EXPECT_EQ(sceIoDclose(dir), 0);
    EXPECT_LT(sceIoDopen("disc0:/PSP_GAME/USRDIR/data.lst"), 0);
    EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR", 1, 0777), int(0x80010002));
    EXPECT_EQ(sceIoOpen("disc0:/nothing.bin", 1, 0777), int(0x80010002));
    EXPECT_EQ(sceIoOpen("disc0:/../UMD_DATA.BIN", 1, 0777), int(0x80010002));
}

TEST_F(IsoDisc, ReadOnlyAndSeeksWithinTheFile) {
    EXPECT_EQ(sceIoOpen("disc0:/UMD_DATA.BIN", 0x602, 0777), int(0x8001B004));
    const SceUID fd = sceIoOpen("disc0:/PSP_GAME/USRDIR/data.lst", 1, 0777);
    ASSERT_GE(fd, 0);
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
    std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%zx_size0x%x", at / 2048, 10);
    EXPECT_EQ(readAll(path), "NPJH-50473");
}

TEST(IsoDiscImage, AFileThatIsNoImageIsRefused) {
    TempFolder folder;
    writeFile(folder.path() / "not.iso", std::string(40000, 'x'));
    EXPECT_FALSE(standin::mountDisc("disc0", (folder.path() / "not.iso").string()));
    EXPECT_FALSE(standin::mountDisc("disc0", (folder.path() / "missing.iso").string()));
}
