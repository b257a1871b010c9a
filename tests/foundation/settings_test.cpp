/*
 * Checks how the settings text is read into a Settings record and written out again, down to the
 * exact bytes. The fixture puts a text on a simulated memory stick, has readSettings parse it and
 * leaves the result in a record for the test to inspect. The parser's odd corners are fixed by a
 * table of small texts, each with the three values it must give. Other tests cover clamping, the
 * round trip through the file, and failing reads and writes.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "firmware/stand_in.h"
#include "test_media.h"

using namespace parlando;
using testing_media::Machine;
using testing_media::readFile;
using testing_media::writeFile;

namespace {

// Compared byte for byte, so the order of the keys, the single spaces around '=' and the CR LF
// line ends are all part of the format. A new setting or another default changes this text and
// also the length of 222 bytes, which the start-up tests check too.
const std::string DefaultFile =
    "Volume = 100\r\nAutoPlay = 2\r\nWaitTimePerChar = 60\r\nWaitTimeDialog = 800\r\n"
    "WaitTimeDialogWithVoice = 500\r\nSkipVoice = 1\r\nDisableDialogTextSE = 1\r\n"
    "DisableDialogSwitchSE = 1\r\nDisableOriginalVoice = 1\r\nShowInfo = 1\r\nPPSSPP = 0\r\n";

struct Values {
    int32_t volume, autoPlay, perChar, dialog, withVoice, skip, textSE, switchSE, originalVoice, showInfo, ppsspp;
};

// The initialisers are matched to the members of Values by position alone. As all of them are
// int32_t, a swapped pair would still compile and give each value the other's name.
Values valuesOf(const Settings& record) {
    return {record.Volume.get(), record.AutoPlay.get(), record.WaitTimePerChar.get(), record.WaitTimeDialog.get(),
            record.WaitTimeDialogWithVoice.get(), record.SkipVoice.get(), record.DisableDialogTextSE.get(),
            record.DisableDialogSwitchSE.get(), record.DisableOriginalVoice.get(), record.ShowInfo.get(),
            record.PPSSPP.get()};
}

class SettingsFile : public testing::Test {
protected:
    // Writes through the host's path and reads through the device's path SettingsPath; both name
    // the same file. The expected true holds for malformed texts too: a file that opens counts as
    // read, however little of it could be used.
    const Settings& read(const std::string& text) {
        writeFile(machine.onStick("PSP/parlando/parlando.ini"), text);
        EXPECT_TRUE(readSettings(&record, SettingsPath));
        return record;
    }
    Machine machine;
    Settings record;
};

}  // namespace

TEST_F(SettingsFile, MissingFileGivesDefaultsAndTheCanonicalFile) {
    // A value unlike the default, so that the 100 expected below must come from readSettings and
    // not from the record's construction.
    record.Volume.set(3);
    // False only tells that there was no file. The record is filled with defaults all the same, so
    // it can be written out straight away.
    EXPECT_FALSE(readSettings(&record, SettingsPath));
    EXPECT_EQ(record.Volume.get(), 100);
    EXPECT_EQ(record.PPSSPP.get(), 0);
    EXPECT_TRUE(writeSettings(&record, SettingsPath));
    const std::string written = readFile(machine.onStick("PSP/parlando/parlando.ini"));
    EXPECT_EQ(written, DefaultFile);
    EXPECT_EQ(written.size(), 222u);
}

TEST_F(SettingsFile, ReadingTheCanonicalFileGivesItBack) {
    read(DefaultFile);
    EXPECT_TRUE(writeSettings(&record, SettingsPath));
    EXPECT_EQ(readFile(machine.onStick("PSP/parlando/parlando.ini")), DefaultFile);
}

// A text leaves out some of the three settings on purpose; those must then keep their defaults,
// 100, 2 and 1.
struct GrammarCase {
    const char* name;
    const char* text;
    int32_t volume;
    int32_t autoPlay;
    int32_t skipVoice;
};

// googletest calls this to show a failing case by its name rather than as raw bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }


class SettingsGrammar : public SettingsFile, public testing::WithParamInterface<GrammarCase> {};

TEST_P(SettingsGrammar, Reads) {
    read(GetParam().text);
    EXPECT_EQ(record.Volume.get(), GetParam().volume);
    EXPECT_EQ(record.AutoPlay.get(), GetParam().autoPlay);
    EXPECT_EQ(record.SkipVoice.get(), GetParam().skipVoice);
}

// Some traces: in "Volume=50" the key runs into the '=', so reading stops and the SkipVoice line
// behind it is lost. An empty Volume skips over the word AutoPlay to the next digits and becomes
// 1, while AutoPlay keeps its 2. 4294967295 wraps to -1 in 32 bits and is clamped to 0, and
// 4294967297 wraps to 1. The long key is exactly 31 bytes; it ends there, matches nothing, and
// reading goes on with Volume.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsGrammar,
    testing::Values(
        GrammarCase{"Clamped", "Volume = 250\nAutoPlay = 7\nSkipVoice = 5\n", 100, 2, 1},
        GrammarCase{"MinusSignIsSkipped", "Volume = -20\n", 20, 2, 1},
        GrammarCase{"KeyGluedToEqualsEndsReading", "AutoPlay = 1\nVolume=50\nSkipVoice = 0\n", 100, 1, 1},
        GrammarCase{"CommentLineEndsReading", "Volume = 40\n; a comment\nAutoPlay = 0\n", 40, 2, 1},
        GrammarCase{"UnknownKeyIsSkipped", "Loudness = 3\nVolume = 30\n", 30, 2, 1},
        GrammarCase{"EmptyValueTakesTheNextDigits", "Volume =\nAutoPlay = 1\nSkipVoice = 0\n", 1, 2, 0},
        GrammarCase{"AnyOrderBlankLinesAndTabs", "\n\nSkipVoice\t=\t0\r\n\r\n\tAutoPlay =  1\n\nVolume = 7", 7, 1, 0},
        GrammarCase{"LetterCaseOfKeysMatters", "volume = 10\nVOLUME = 20\n", 100, 2, 1},
        GrammarCase{"LaterEntryOverwrites", "Volume = 10\nVolume = 20\n", 20, 2, 1},
        GrammarCase{"StrayEqualsEndsReading", "= 5\nVolume = 9\n", 100, 2, 1},
        GrammarCase{"OverflowWrapsThenClamps", "Volume = 4294967295\nAutoPlay = 4294967297\n", 0, 1, 1},
        GrammarCase{"KeyOfThirtyOneBytesEndsWithoutADelimiter",
                    "WaitTimeDialogWithVoiceAndMore1 = 5\nVolume = 3\n", 3, 2, 1},
        GrammarCase{"NoDigitsAtTheEnd", "Volume = 12\nAutoPlay = ", 12, 2, 1}),
    [](const testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, ZeroBytesSeparateLikeSpaces) {
    // The literal is split because "\033" would be taken as one octal escape instead of a zero
    // byte and the digits 33. The length 24 is given because a string built from the bare literal
    // would end at the first zero byte.
    read(std::string("Volume\0=\0" "33\0AutoPlay = 0", 24));
    EXPECT_EQ(record.Volume.get(), 33);
    EXPECT_EQ(record.AutoPlay.get(), 0);
}

TEST_F(SettingsFile, EveryRangeIsClampedAndWrittenBackClamped) {
    // Most values lie just above their limit, such as 1001 for a limit of 1000. The zeros show
    // that a switch turned off is not pulled back to its default of 1.
    read(
        "Volume = 101\nAutoPlay = 3\nWaitTimePerChar = 1001\nWaitTimeDialog = 10001\n"
        "WaitTimeDialogWithVoice = 99999\nSkipVoice = 0\nDisableDialogTextSE = 2\nDisableDialogSwitchSE = 0\n"
        "DisableOriginalVoice = 9\nShowInfo = 0\nPPSSPP = 3\n");
    const Values v = valuesOf(record);
    EXPECT_EQ(v.volume, 100);
    EXPECT_EQ(v.autoPlay, 2);
    EXPECT_EQ(v.perChar, 1000);
    EXPECT_EQ(v.dialog, 10000);
    EXPECT_EQ(v.withVoice, 10000);
    EXPECT_EQ(v.skip, 0);
    EXPECT_EQ(v.textSE, 1);
    EXPECT_EQ(v.switchSE, 0);
    EXPECT_EQ(v.originalVoice, 1);
    EXPECT_EQ(v.showInfo, 0);
    EXPECT_EQ(v.ppsspp, 1);
    // The limits are applied while reading, so the record already holds the clamped numbers and
    // the next write replaces the excessive ones in the file.
    ASSERT_TRUE(writeSettings(&record, SettingsPath));
    EXPECT_EQ(readFile(machine.onStick("PSP/parlando/parlando.ini")),
              "Volume = 100\r\nAutoPlay = 2\r\nWaitTimePerChar = 1000\r\nWaitTimeDialog = 10000\r\n"
              "WaitTimeDialogWithVoice = 10000\r\nSkipVoice = 0\r\nDisableDialogTextSE = 1\r\n"
              "DisableDialogSwitchSE = 0\r\nDisableOriginalVoice = 1\r\nShowInfo = 0\r\nPPSSPP = 1\r\n");
}

TEST_F(SettingsFile, WriteFailureIsReportedAndChangesNothing) {
    // There is no file yet, so this only fills the record with defaults to have something to
    // write.
    readSettings(&record, SettingsPath);
    standin::failCall(standin::FaultCall::IoOpen);
    EXPECT_FALSE(writeSettings(&record, SettingsPath));
    EXPECT_FALSE(std::filesystem::exists(machine.onStick("PSP/parlando/parlando.ini")));
}

TEST_F(SettingsFile, ReadErrorEndsReadingLikeTheEndOfTheFile) {
    writeFile(machine.onStick("PSP/parlando/parlando.ini"), "Volume = 10\nAutoPlay = 1\n");
    // The first line is 12 bytes long. With one byte fetched per read, the failure falls just
    // inside the key AutoPlay, so Volume is complete and AutoPlay keeps its default 2 instead of
    // the 1 in the text. A reader that fetched larger blocks would need another count here.
    standin::failCall(standin::FaultCall::IoRead, 14);
    EXPECT_TRUE(readSettings(&record, SettingsPath));
    EXPECT_EQ(record.Volume.get(), 10);
    EXPECT_EQ(record.AutoPlay.get(), 2);
    EXPECT_EQ(standin::openFileCount(), 0);
}
