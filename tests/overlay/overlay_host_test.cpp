// A scripted dialog through parlando-host: button combinations change and save the settings,
// and the saved screens show each message's strip over the game's own picture.
#include <string>
#include <vector>

#include "host_run.h"
#include "overlay_fixture.h"

using namespace overlaytest;
using gametest::eventsNamed;
using gametest::HostMedia;
using gametest::HostRun;
using gametest::TraceEvent;
namespace fs = std::filesystem;

namespace {

struct HostCase {
    const char* discId;
    const char* ppsspp;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.discId << " PPSSPP " << c.ppsspp; }

// The player raises the volume, adds Triangle while holding for five more, and turns AutoPlay
// off, so the page waits for Circle; tick 300 shows the game's picture alone.
constexpr const char* Scenario = R"(ticks 130
message 0x55 "A page long enough to try the buttons on while it is typed out.\p"
ticks 5
hold square up
ticks 10
hold triangle
ticks 10
release all
ticks 5
hold square right
ticks 5
release all
wait text
ticks 150
press circle
wait close
)";

const std::vector<std::string> Messages = {"Parlando 0.5.1", "Volume: 51", "Volume: 56", "AutoPlay: Off"};

class HostControls : public testing::TestWithParam<HostCase> {};

// Rows 0-15 over the strip's width carry it; every other pixel is the game's, but for the
// message window (rows 200-263, columns 16-463), whose text grows as it is typed.
void expectStripOverGame(const Picture& shot, const Picture& game, const ExpectedStrip& strip, const std::string& what) {
    ASSERT_EQ(shot.width, 480u) << what;
    for (uint32_t y = 0; y < 272; ++y) {
        for (uint32_t x = 0; x < 480; ++x) {
            if (y >= 200 && y < 264 && x >= 16 && x < 464) continue;
            const bool onStrip = y < 16 && x < strip.width;
            for (uint32_t channel = 0; channel < 3; ++channel) {
                const uint32_t shown = shot.at(x, y)[channel];
                if (onStrip)
                    ASSERT_EQ(shown >> 3, uint32_t(strip.at(y, x) >> (5 * channel) & 31)) << what << " " << x << "," << y;
                else
                    ASSERT_EQ(shown, game.at(x, y)[channel]) << what << " " << x << "," << y;
            }
        }
    }
}

}  // namespace

TEST_P(HostControls, CombinationsChangeSaveAndShow) {
    HostMedia media(GetParam().discId);
    const std::string game = std::string(GetParam().discId) == "NPJH-50311" ? "zero" : "ao";
    media.writeClip("PSP/parlando/" + game + "/voice.pak",
                    testing_media::packBytes("wav", {{1, testing_media::wavClip(1, 22050, std::vector<int16_t>(100))}}));
    media.writeSettings(std::string("Volume = 50\r\nPPSSPP = ") + GetParam().ppsspp + "\r\n");
    const fs::path frames = media.folder() / "frames";
    const HostRun run = media.run(Scenario, {"--frames", frames.string(), "--frame-at", "300"});
    ASSERT_EQ(run.status, 0) << run.out;

    const std::string saved = testing_media::readFile(media.folder() / "ms0/PSP/parlando/parlando.ini");
    EXPECT_EQ(saved.rfind("Volume = 56\r\nAutoPlay = 0\r\n", 0), 0u) << saved;

    const std::vector<TraceEvent> strips = eventsNamed(run.trace, "strip");
    std::vector<TraceEvent> shown;
    for (const TraceEvent& e : strips)
        if (e["shown"] == 1) shown.push_back(e);
    ASSERT_EQ(shown.size(), Messages.size()) << run.out;
    ASSERT_GE(strips.size(), 2u);
    EXPECT_EQ(strips[0].tick(), 10) << "the banner from tick 10";
    EXPECT_EQ(strips[1].tick(), 121) << "up to and including tick 120";
    EXPECT_EQ(strips[1]["shown"], 0);
    EXPECT_EQ(strips.back()["shown"], 0) << "the last message expires too";

    const Picture gameAlone = readPng((frames / "frame-000300.png").string());
    ASSERT_EQ(gameAlone.width, 480u) << "the chosen tick, after the last message expired, with the message still open";
    // The banner's screen has no message window; the others are compared with one that has.
    for (size_t i = 1; i < Messages.size(); ++i) {
        const ExpectedStrip strip = expectedStrip(Messages[i]);
        EXPECT_EQ(shown[i]["width"], int64_t(strip.width)) << Messages[i];
        expectStripOverGame(readPng((frames / shown[i].text.at("png")).string()), gameAlone, strip, Messages[i]);
    }
    EXPECT_EQ(shown[0]["width"], int64_t(expectedStrip(Messages[0]).width));
}

INSTANTIATE_TEST_SUITE_P(BothWays, HostControls,
                         testing::Values(HostCase{"NPJH-50311", "0"}, HostCase{"NPJH-50473", "1"}),
                         [](const testing::TestParamInfo<HostCase>& info) {
                             return std::string(info.param.ppsspp[0] == '1' ? "AoThroughWorkBlock" : "ZeroDirect");
                         });
