// The game stand-in loading its scenario from a disc image whose file list and mc1 file were
// altered: every size they state is checked before it is read or allocated.
#include <gtest/gtest.h>

#include <string>

#include "firmware/stand_in.h"
#include "game/disc_scenarios.h"
#include "test_media.h"

using testing_media::readFile;
using testing_media::runCommand;
using testing_media::TempFolder;
using testing_media::writeFile;

namespace {

constexpr size_t SectorBytes = 2048;
// Records are 16 bytes each and start 1024 bytes into the list, which puts this one at 1056.
// Within a record the tests change the size at + 8 and the word holding the sector at + 12.
constexpr size_t Mc1Record = 1024 + 16 * 2;  // behind chap1 and chap2
constexpr size_t Chap2Record = 1024 + 16;

// The image's bytes, with the file list and the mc1 file found in them.
struct Disc {
    std::string bytes;
    size_t list = 0;

    // Puts the little-endian bytes together one at a time. The uint8_t cast matters where char is
    // signed: a byte such as 0xFF would otherwise be sign-extended and fill the bits above it.
    uint32_t get32(size_t at) const {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return value;
    }
    void put32(size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
    }
    // Follows the record's sector, so call it before altering that word. The sector is the low 24
    // bits and the top byte is masked off: 0x02FFFFFF means sector 16777215.
    size_t mc1() const { return (get32(list + Mc1Record + 12) & 0xFFFFFF) * SectorBytes; }
    // A 16-byte header precedes the 32-byte entries, so entry 1, chap2's, starts 48 bytes into the
    // file. Its offset is at + 24 and its size at + 28.
    size_t mc1Entry(uint32_t j) const { return mc1() + 16 + 32 * j; }
};

// A scenario that loads is compared whole with `result`; a refusal only has to begin with it, as
// the rest depends on where the image's files happen to lie.
struct Alteration {
    const char* what;
    void (*alter)(Disc&);
    const char* scenario;
    const char* result;  // the source loaded, or the start of why not
};

void PrintTo(const Alteration& c, std::ostream* os) { *os << c.what; }

class DiscScenario : public testing::TestWithParam<Alteration> {
protected:
    // The script builds a complete image, so each case differs from a working disc by its
    // alteration alone. A failed assertion here keeps the test body from running.
    void SetUp() override {
        writeFile(folder.path() / "scns/chap1.bin", "first scenario");
        writeFile(folder.path() / "scns/chap2.bin", "second scenario");
        image = folder.path() / "game.iso";
        const testing_media::CommandResult made =
            runCommand("/usr/bin/python3 " + std::string(PARLANDO_SOURCE_DIR) + "/scripts/make_example_disc.py NPJH-50311 " +
                       (folder.path() / "scns").string() + " " + image.string() + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        disc.bytes = readFile(image);
        // Files start on sector boundaries, so looking at each sector's first 4 bytes is enough.
        // The explicit length keeps the zero byte in the compared string. Offset 0 can stand for
        // "not found", since an ISO 9660 image begins with 16 reserved sectors.
        for (size_t at = 0; at < disc.bytes.size(); at += SectorBytes)
            if (disc.bytes.compare(at, 4, std::string("LST\0", 4)) == 0) disc.list = at;
        ASSERT_NE(disc.list, 0u);
    }
    void TearDown() override { standin::resetFirmware(); }

    TempFolder folder;
    std::filesystem::path image;
    Disc disc;
};

}  // namespace

// The alterations touch file contents, not the image's directories, so mounting must still succeed
// and the refusal has to come from the scenario loader.
TEST_P(DiscScenario, LoadsTheCopyOrSaysWhatIsWrong) {
    GetParam().alter(disc);
    writeFile(image, disc.bytes);
    standin::resetFirmware();
    ASSERT_EQ(standin::mountDisc("disc0", image.string()), "");
    std::string why;
    const std::optional<game::DiscScenario> loaded = game::loadScenarioFromDisc(GetParam().scenario, why);
    const std::string result = GetParam().result;
    if (loaded)
        EXPECT_EQ(loaded->source, result);
    else
        EXPECT_EQ(why.substr(0, result.size()), result);
}

// A huge mc1 count alone doesn't stop chap2 from loading. An entry offset of 0xFFFFFFF0 appears as
// 4294967280 in the message, so it is reported unsigned and must not wrap when the size is added.
INSTANTIATE_TEST_SUITE_P(
    FileListAndMc1, DiscScenario,
    testing::Values(
        Alteration{"intact", [](Disc&) {}, "chap2", "second scenario"},
        Alteration{"mc1 count huge", [](Disc& d) { d.put32(d.mc1(), 0xFFFFFFFF); }, "chap2", "second scenario"},
        Alteration{"mc1 record size huge", [](Disc& d) { d.put32(d.list + Mc1Record + 8, 0xFFFFFFFF); }, "chap2",
                   "the file list's mc1 record patch (sector "},
        Alteration{"mc1 record sector past the end", [](Disc& d) { d.put32(d.list + Mc1Record + 12, 0x02FFFFFF); },
                   "chap2", "the file list's mc1 record patch (sector 16777215, "},
        Alteration{"mc1 entry size huge", [](Disc& d) { d.put32(d.mc1Entry(1) + 28, 0xFFFFFFFF); }, "chap2",
                   "mc1 patch entry 1 (offset "},
        Alteration{"mc1 entry offset huge", [](Disc& d) { d.put32(d.mc1Entry(1) + 24, 0xFFFFFFF0); }, "chap2",
                   "mc1 patch entry 1 (offset 4294967280, "},
        Alteration{"marked mc1 entry, bin record size huge",
                   [](Disc& d) {
                       // With this mark in its name the mc1 entry is passed over and the loader
                       // turns to chap2's bin record. The huge size there is what it must refuse;
                       // the next case leaves that record intact and gets the text.
                       d.bytes[d.mc1Entry(1)] = '_';
                       d.put32(d.list + Chap2Record + 8, 0xFFFFFFFF);
                   },
                   "chap2", "the file list's bin record chap2 (sector "},
        Alteration{"marked mc1 entry, intact bin record", [](Disc& d) { d.bytes[d.mc1Entry(1)] = '_'; }, "chap2",
                   "second scenario"},
        Alteration{"no such scenario", [](Disc&) {}, "chap9", "the disc's file list holds no scenario chap9.bin"}));
