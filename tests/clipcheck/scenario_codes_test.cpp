// Voice codes found in scenario bytes: a folder of scenario files, and the game's disc image
// before and after discsplice put the voiced scenario in.
#include <gtest/gtest.h>

#include "scenario_codes.h"
#include "test_files.h"
#include "voice_codes.h"

namespace {

namespace fs = std::filesystem;
using testing_media::runCommand;
using testing_media::shellQuoted;

// Feeds the bytes in pieces to one scanner, which has to carry a half-read code from one feed to
// the next. The last piece is cut to what is left. A piece of 0 would never advance, so callers
// pass at least 1. Each code comes back as its digits and its number, "00042=42" for "#00042v".
std::vector<std::string> scan(const std::string& bytes, size_t piece) {
    std::vector<std::string> codes;
    clipcheck::VoiceCodeScanner scanner(
        [&](const clipcheck::VoiceCode& code) { codes.push_back(code.digits + "=" + std::to_string(code.number)); });
    for (size_t at = 0; at < bytes.size(); at += piece)
        scanner.feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at)));
    return codes;
}

TEST(VoiceCodes, DigitsBetweenHashAndLetterInPiecesOfAnySize) {
    // No code comes from "#v" (no digits), "#5 v" (a space in between) or "#6V" (a capital). In
    // "#12#34v" the second hash starts afresh, leaving 34. 4294967297 is 2^32 + 1, so its number
    // wraps to 1 in 32 bits while its digits stay whole. The bytes 0x82 0xA0 right before "#7v"
    // must not hide it.
    const std::string text = "#1v #00042vText #v #12#34v #5 v #6V #4294967297v \x82\xA0#7v\x02";
    const std::vector<std::string> expected = {"1=1", "00042=42", "34=34", "4294967297=1", "7=7"};
    for (const size_t piece : {size_t(1), size_t(3), text.size()}) EXPECT_EQ(scan(text, piece), expected) << piece;
}

TEST(ScenarioCodes, EveryRegularFileOfTheFolderOnce) {
    const testing_media::TempFolder folder;
    testing_media::writeFile(folder.path() / "a.bin", "#1v one #2v two #1v again");
    testing_media::writeFile(folder.path() / "b.bin", "#2v");
    // Lies in a subfolder, which is not searched: its #3v must be missing from the result, leaving
    // two files and two codes.
    testing_media::writeFile(folder.path() / "sub/c.bin", "#3v");
    std::string error;
    const std::optional<clipcheck::ScenarioCodes> codes = clipcheck::readScenarioCodes(folder.path(), error);
    ASSERT_TRUE(codes) << error;
    EXPECT_EQ(codes->files, 2u);
    ASSERT_EQ(codes->codes.size(), 2u);
    // The count is of uses, not of files: both uses of #1v are in a.bin.
    EXPECT_EQ(codes->codes.at("#1v").count, 2u);
    EXPECT_EQ(codes->codes.at("#2v").files, (std::vector<std::string>{"a.bin", "b.bin"}));
}

// The image the demo makes carries each scenario in its mc1 file too, which the game plays while
// the entry is unmarked; discsplice's copy is played once it marked the entry.
TEST(ScenarioCodes, DiscImageScenariosWhereTheGameTakesThem) {
    const testing_media::TempFolder folder;
    const fs::path image = folder.path() / "game.iso";
    const std::string examples = std::string(PARLANDO_SOURCE_DIR) + "/examples/dialog/";
    ASSERT_EQ(runCommand("python3 " + shellQuoted(std::string(PARLANDO_SOURCE_DIR) + "/scripts/make_example_disc.py") +
                         " NPJH-50311 " + shellQuoted(examples + "original") + " " + shellQuoted(image.string()) +
                         " > /dev/null")
                  .status,
              0);
    std::string error;
    std::optional<clipcheck::ScenarioCodes> codes = clipcheck::readScenarioCodes(image, error);
    ASSERT_TRUE(codes) << error;
    // An image without voice codes is a valid, empty result and no error. It also shows that the
    // codes found further down were brought in by discsplice.
    EXPECT_TRUE(codes->codes.empty());
    // discsplice changes the image in place, so the second scan reads the same path again.
    ASSERT_EQ(runCommand(std::string(PARLANDO_BIN_DIR) + "/discsplice " + shellQuoted(image.string()) + " " +
                         shellQuoted(examples + "voiced") + " > /dev/null")
                  .status,
              0);
    codes = clipcheck::readScenarioCodes(image, error);
    ASSERT_TRUE(codes) << error;
    std::vector<std::string> found;
    for (const auto& [code, use] : codes->codes) found.push_back(code + " " + use.files.at(0));
    EXPECT_EQ(found, (std::vector<std::string>{"#1001v chap1.bin", "#1002v chap1.bin", "#1003v chap1.bin",
                                               "#1004v chap1.bin"}));
}

TEST(ScenarioCodes, ImagesThatCannotBeReadGiveALine) {
    const testing_media::TempFolder folder;
    std::string broken(40 * 2048, '\0');
    // The literal is split because "C", "D", "0" and "1" are hex digits, which the \x01 escape
    // would otherwise take in. The seven bytes are the type, identifier and version that open a
    // primary volume descriptor, which ISO 9660 puts in sector 16.
    const std::string primary = "\x01" "CD001\x01";
    broken.replace(16 * 2048, primary.size(), primary);
    broken[16 * 2048 + 156] = 34;  // the root record, pointing far past the image
    // These are the two low bytes of the record's little-endian start sector: 0xFFFF, or sector
    // 65535 of an image that has 40.
    broken[16 * 2048 + 156 + 2] = char(0xFF);
    broken[16 * 2048 + 156 + 3] = char(0xFF);
    // Three stages of failure: no volume descriptor, a descriptor whose root folder lies outside
    // the image, and no bytes at all.
    const std::vector<std::pair<std::string, std::string>> images = {{"zeros.iso", std::string(40 * 2048, '\0')},
                                                                     {"broken_tree.iso", broken},
                                                                     {"empty.iso", ""}};
    for (const auto& [name, bytes] : images) {
        testing_media::writeFile(folder.path() / name, bytes);
        std::string error;
        EXPECT_FALSE(clipcheck::readScenarioCodes(folder.path() / name, error)) << name;
        EXPECT_EQ(error.rfind((folder.path() / name).string() + ": ", 0), 0u) << error;
    }
}

}  // namespace
