// Scenario file names and the narrow code page. A Windows build is run in a code page 1252
// prefix, where Cyrillic letters and the fullwidth "ｂ" have no byte; elsewhere a name is its bytes.

#include <gtest/gtest.h>

#include "run_fixture.h"

namespace disctest {
namespace {

TEST_F(DiscspliceTest, NameOutsideTheCodePageIsPassedOverLikeAnUnopenableFile) {
    const Disc disc = buildDisc(work / "disc", gameLayout());
    scenario("a.bin", pattern(100, 31));
    // A best-fit conversion would take the fullwidth "ｂ" for "b" and replace the game's b.bin.
    const std::string fullwidthB = "\xEF\xBD\x82.bin";
    const std::string cyrillic = "\xD1\x81\xD1\x86\xD0\xB5\xD0\xBD.bin";  // "сцен.bin"
    scenario(fullwidthB, pattern(200, 32));
    scenario(cyrillic, pattern(300, 33));

    const RunResult result = insert(disc);

    EXPECT_EQ(result.status, 0);
    if (windowsProgram()) {
        EXPECT_EQ(result.output, "Scn File Found :a.bin\n" + addedLine("a.bin") + doneLine(1, 0));
    } else {
        EXPECT_EQ(afterFoundLines(result.output),
                  addedLine("a.bin") + notAddedLine(cyrillic) + notAddedLine(fullwidthB) + doneLine(1, 2));
    }
    const Bytes after = readBytes(disc.image);
    std::map<std::string, ImageRecord> records;
    for (const ImageRecord& record : imageRecords(after, disc.extents.at("data.lst"))) records[record.name] = record;
    EXPECT_EQ(records["b"].sector, disc.extents.at("b.bin").sector);
    EXPECT_EQ(imageBytes(after, records["b"].sector, records["b"].size), disc.files.at("b.bin"));
    EXPECT_EQ(imageBytes(after, records["a"].sector, records["a"].size), pattern(100, 31));
}

}  // namespace
}  // namespace disctest
