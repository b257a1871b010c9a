// The button combinations: what each changes, shows and saves, and when they fire.
#include <string>

#include "core/settings.h"
#include "firmware/stand_in.h"
#include "game/controls.h"
#include "game/dialog_state.h"
#include "game/info_overlay.h"
#include "overlay_fixture.h"
#include "playback/engine_state.h"
#include "test_media.h"

using namespace parlando;
using namespace overlaytest;

namespace {

constexpr uint32_t ButtonWord = 0x08100100;  // on the game's stack
// Each button is a bit of its own, so a combination is the OR of its buttons: Square | Up is
// 0x8010.
constexpr uint32_t Up = 0x0010, Right = 0x0020, Down = 0x0040, Triangle = 0x1000, Square = 0x8000;

// Runs the combinations against a temporary folder mounted as ms0, so that saving a setting writes
// a real file the tests can read back.
class Controls : public OverlayTest {
protected:
    void SetUp() override {
        // This has to come first: it resets the firmware and sets the tick to 0, which would undo
        // the tick set below.
        OverlayTest::SetUp();
        std::filesystem::create_directories(stick_.path() / "PSP/parlando");
        standin::mountFolder("ms0", stick_.path().string(), false);
        // prevButtons is a global that outlives a test. If it still held the word a test reads
        // first, that read would count as no change and nothing would fire.
        prevButtons = 0;
        dialogState.textActive.set(1);
        setTick(300);
    }

    // Plays one read of the pad by the game: the word goes into guest memory, the combinations run
    // on it, and the word must come out as it went in.
    void read(uint32_t buttons) {
        standin::guestStoreWord(ButtonWord, buttons);
        runButtonCombinations(ButtonWord);
        ASSERT_EQ(standin::guestLoadWord(ButtonWord), buttons) << "the game sees its buttons unchanged";
    }

    std::filesystem::path settingsFile() const { return stick_.path() / "PSP/parlando/parlando.ini"; }
    // A missing file gives an empty string, so a save that did not happen fails the comparison
    // instead of the read.
    std::string savedSettings() const {
        return std::filesystem::exists(settingsFile()) ? testing_media::readFile(settingsFile()) : "";
    }

    // Checks flag, width and pixels of the strip in memory; nothing is drawn to a frame buffer
    // here. The width is asserted first, since it bounds the pixel loop.
    void expectShown(const std::string& message) {
        const ExpectedStrip strip = expectedStrip(message);
        ASSERT_EQ(infoOverlay.visible.get(), 1u) << message;
        ASSERT_EQ(infoOverlay.width.get(), strip.width) << message;
        for (uint32_t row = 0; row < 16; ++row)
            for (uint32_t x = 0; x < strip.width; ++x)
                ASSERT_EQ(infoOverlay.image[row][x], strip.at(row, x)) << message << " row " << row << " column " << x;
        // 300 is the tick from SetUp and 120 the duration of a message, so this helper only suits
        // tests that leave the tick alone.
        EXPECT_EQ(infoOverlay.expiryTick.get(), 300u + 120u);
    }

    // Deleted with the fixture object, which is after TearDown has reset the firmware.
    testing_media::TempFolder stick_;
};

// The first two lines of the settings file, with the CRLF line ends it is saved with.
std::string savedPrefix(int32_t volume, int32_t autoPlay) {
    return "Volume = " + std::to_string(volume) + "\r\nAutoPlay = " + std::to_string(autoPlay) + "\r\n";
}

// One press: the settings before it, the button word, and the settings and message expected after
// it.
struct ComboCase {
    const char* name;
    int32_t volume, autoPlay;
    uint32_t buttons;
    int32_t volumeAfter, autoPlayAfter;
    const char* message;  // null: nothing happens
};

// Lets GoogleTest print the case by name in a failure instead of dumping the bytes of the struct.
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }

class Combination : public Controls, public testing::WithParamInterface<ComboCase> {};

}  // namespace

TEST_P(Combination, ChangesShowsAndSaves) {
    const ComboCase& c = GetParam();
    settings.Volume.set(c.volume);
    settings.AutoPlay.set(c.autoPlay);
    // The engine holds its own copy of the volume. It starts equal to the setting, so the check
    // below also holds for cases that change nothing.
    playbackEngine.volume.set(c.volume);
    read(c.buttons);
    EXPECT_EQ(playbackEngine.volume.get(), c.volumeAfter) << "a playing clip takes the volume at its next block";
    EXPECT_EQ(settings.Volume.get(), c.volumeAfter);
    EXPECT_EQ(settings.AutoPlay.get(), c.autoPlayAfter);
    // Without a message no file may appear either. The return also keeps the null pointer from
    // becoming a std::string in expectShown.
    if (c.message == nullptr) {
        EXPECT_EQ(infoOverlay.visible.get(), 0u);
        EXPECT_FALSE(std::filesystem::exists(settingsFile()));
        return;
    }
    expectShown(c.message);
    // rfind with position 0 can only match at the start, so this asks whether the file begins with
    // the two lines.
    EXPECT_EQ(savedSettings().rfind(savedPrefix(c.volumeAfter, c.autoPlayAfter), 0), 0u) << savedSettings();
    // 222 is the size with a three-digit volume; 3 is taken off and the real digit count added.
    // Volume 46 gives 221, volume 6 gives 220.
    EXPECT_EQ(savedSettings().size(), 222u - 3 + std::to_string(c.volumeAfter).size())
        << "the other nine keys keep their defaults";
}

// Triangle turns the step of 1 into 5, and the result is held to 0-100: 97 + 5 ends at 100, 3 - 5
// at 0. AutoPlay goes round 0, 1, 2, 0. A press at the limit changes nothing but is still shown
// and saved.
INSTANTIATE_TEST_SUITE_P(
    Cases, Combination,
    testing::Values(ComboCase{"UpAtTheTop", 100, 2, Square | Up, 100, 2, "Volume: 100"},
                    ComboCase{"UpByOne", 45, 2, Square | Up, 46, 2, "Volume: 46"},
                    ComboCase{"UpByFiveClamped", 97, 2, Square | Triangle | Up, 100, 2, "Volume: 100"},
                    ComboCase{"DownByOne", 7, 2, Square | Down, 6, 2, "Volume: 6"},
                    ComboCase{"DownByFiveClamped", 3, 2, Square | Triangle | Down, 0, 2, "Volume: 0"},
                    ComboCase{"AutoPlayOffToVoice", 100, 0, Square | Right, 100, 1, "AutoPlay: Voice"},
                    ComboCase{"AutoPlayVoiceToAll", 100, 1, Square | Right, 100, 2, "AutoPlay: All"},
                    ComboCase{"AutoPlayAllToOff", 100, 2, Square | Right, 100, 0, "AutoPlay: Off"},
                    // Both in one read; the volume's message replaces the other.
                    ComboCase{"RightAndUpTogether", 50, 1, Square | Right | Up, 51, 2, "Volume: 51"},
                    ComboCase{"UpAndDownTogetherRaise", 50, 1, Square | Up | Down, 51, 1, "Volume: 51"},
                    ComboCase{"UpWithoutSquare", 50, 1, Triangle | Up, 50, 1, nullptr},
                    ComboCase{"SquareAlone", 50, 1, Square, 50, 1, nullptr}),
    [](const testing::TestParamInfo<ComboCase>& info) { return std::string(info.param.name); });

// What counts is a word that differs from the last one, not a new press: adding Triangle gives 51
// + 5 = 56, letting go of it gives 56 + 1 = 57, and repeats of the same word give nothing.
TEST_F(Controls, FiresWhenTheButtonWordChangesWhileHeld) {
    settings.Volume.set(50);
    const struct {
        uint32_t buttons;
        int32_t volume;
    } reads[] = {
        {Square | Up, 51},           {Square | Up, 51},  {Square | Up, 51},
        {Square | Up | Triangle, 56}, {Square | Up | Triangle, 56},
        {Square | Up, 57},  // releasing a further button fires too
        {0, 57},                     {Square | Up, 58},
    };
    for (const auto& r : reads) {
        read(r.buttons);
        EXPECT_EQ(settings.Volume.get(), r.volume) << std::hex << r.buttons;
    }
    EXPECT_EQ(prevButtons, Square | Up);
}

TEST_F(Controls, NothingWhileNoTextIsShown) {
    settings.Volume.set(50);
    dialogState.textActive.set(0);
    read(Square | Up);
    read(Square | Right);
    EXPECT_EQ(settings.Volume.get(), 50);
    EXPECT_EQ(settings.AutoPlay.get(), 2);
    EXPECT_EQ(infoOverlay.visible.get(), 0u);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    // The word was still remembered: text starting under a held combination does not fire it.
    dialogState.textActive.set(1);
    // The same word as the last read above, so it is no change although text is now shown.
    read(Square | Right);
    EXPECT_EQ(settings.AutoPlay.get(), 2);
    // Triangle makes the word differ and so fires Right, whose step stays one place: AutoPlay goes
    // from 2 to 0.
    read(Square | Right | Triangle);
    EXPECT_EQ(settings.AutoPlay.get(), 0);
    expectShown("AutoPlay: Off");
}
