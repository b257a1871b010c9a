// The directory trees of images from the mastering tools, read by the tool's own walk.

#include <gtest/gtest.h>

#include <algorithm>

#include "directory_tree.h"
#include "test_disc.h"

namespace disctest {
namespace {

using discsplice::DirectoryTrees;

class MasteredTree : public ::testing::TestWithParam<Mastering> {};

// The tree's files hold no zero byte, so every sector behind the volume descriptors that holds
// anything but zeros is a structure or a file of the volume, and must be among the sectors taken.
TEST_P(MasteredTree, EverySectorInUseIsTakenAndTheFileListIsFound) {
    const fs::path work = freshFolder(std::string("tree-") + GetParam().name);
    DiscLayout layout = handheldLayout("PSP_GAME/USRDIR");
    layout.mastering = GetParam().command;
    const Disc disc = buildDisc(work / "disc", layout);
    const Bytes bytes = readBytes(disc.image);

    discsplice::DiscImage image(discsplice::openImageFile(disc.image));
    const discsplice::VolumeDescriptors descriptors = discsplice::readVolumeDescriptors(image);
    const DirectoryTrees trees = discsplice::readDirectoryTrees(image, descriptors);
    ASSERT_TRUE(trees.fileList);
    EXPECT_EQ(trees.fileList->sector, disc.extents.at(disc.list).sector);
    EXPECT_EQ(trees.fileList->length, disc.extents.at(disc.list).size);

    for (std::uint64_t sector = 16; sector * 2048 < bytes.size(); ++sector) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(sector * 2048);
        if (std::all_of(begin, begin + 2048, [](std::uint8_t byte) { return byte == 0; })) continue;
        if (std::string(begin + 1, begin + 6) == "CD001") continue;  // a volume descriptor
        const bool taken = std::any_of(trees.taken.begin(), trees.taken.end(), [sector](const discsplice::Extent& e) {
            return e.start <= sector && sector < e.end;
        });
        EXPECT_TRUE(taken) << "sector " << sector << " holds data but is not taken";
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Tools, MasteredTree, ::testing::ValuesIn(masterings()),
                         [](const ::testing::TestParamInfo<Mastering>& info) { return info.param.name; });

}  // namespace
}  // namespace disctest
