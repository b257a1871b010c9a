// ATRAC clips played by the whole plug-in inside parlando-host: a pack of the fixtures and a
// loose clip, each voiced line of a scenario heard as FFmpeg's decode after the firmware's delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "at3_clips.h"
#include "host_run.h"
#include "test_media.h"

using namespace at3_clips;

namespace {

constexpr const char* ZeroDisc = "NPJH-50311";
constexpr uint32_t ClipRate = 44100;
constexpr size_t BlockFrames = 1600;  // the audio channel takes whole blocks
constexpr size_t npos = std::string::npos;

// One voiced line a clip, under a message that does not advance by itself, kept open until the
// clip has had its time.
std::string scenario(const std::vector<std::pair<std::string, const Fixture*>>& lines) {
    std::string steps;
    for (const auto& [code, clip] : lines)
        steps += "ticks 15\nmessage 0x5E \"#" + code + "vA line.\\p\"\nwait text\nticks " +
                 std::to_string(clip->totalFrames * 30 / ClipRate + 30) + "\nclose\n";
    return steps;
}

// Where `clip` is heard whole from `from` (a sample index) on, or npos: it must begin where the
// first sound after `from` begins, less the clip's own silence at its start. So a clip heard from
// a frame too early or too late is not found.
size_t findWhole(const std::vector<int16_t>& heard, const std::vector<int16_t>& clip, size_t from) {
    const auto sounding = [](int16_t sample) { return sample != 0; };
    const auto lead = size_t(std::find_if(clip.begin(), clip.end(), sounding) - clip.begin());
    const auto sound = size_t(std::find_if(heard.begin() + std::ptrdiff_t(from), heard.end(), sounding) - heard.begin());
    if (sound == heard.size() || sound < from + lead) return npos;
    const size_t at = sound - lead;
    if (at + clip.size() > heard.size() || !std::equal(clip.begin(), clip.end(), heard.begin() + std::ptrdiff_t(at)))
        return npos;
    return at;
}

// The clips are heard whole, one after another, and nothing else but silence.
void expectHeardInTurn(const gametest::HostRun& run, const std::vector<const Fixture*>& clips) {
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(gametest::eventsNamed(run.trace, "clip opened").size(), clips.size());
    EXPECT_TRUE(gametest::eventsNamed(run.trace, "clip failed").empty());
    EXPECT_EQ(run.heard.rate, ClipRate);
    const std::vector<int16_t>& heard = run.heard.samples;
    std::vector<bool> ofClip(heard.size(), false);
    size_t from = 0;
    for (const Fixture* clip : clips) {
        const std::vector<int16_t> expected = expectedFrames(*clip);
        const size_t at = findWhole(heard, expected, from);
        ASSERT_NE(at, npos) << clip->name << " is not heard whole";
        std::fill(ofClip.begin() + std::ptrdiff_t(at), ofClip.begin() + std::ptrdiff_t(at + expected.size()), true);
        from = at + expected.size();
    }
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_TRUE(ofClip[i] || heard[i] == 0) << "sample " << i << " belongs to no clip";
}

TEST(At3HostPlay, PackOfAtrac3AndAtrac3plusClipsIsHeardWhole) {
    gametest::HostMedia media(ZeroDisc);
    std::vector<std::pair<uint32_t, std::string>> packed;
    std::vector<std::pair<std::string, const Fixture*>> lines;
    std::vector<const Fixture*> clips;
    uint32_t id = 1001;
    for (const Fixture& clip : fixtures()) {
        packed.emplace_back(id, clipBytes(clip));
        lines.emplace_back(std::to_string(id++), &clip);
        clips.push_back(&clip);
    }
    media.writeClip("PSP/parlando/zero/voice.pak", testing_media::packBytes("at3", packed));
    expectHeardInTurn(media.run(scenario(lines)), clips);
}

TEST(At3HostPlay, LooseClipIsHeardWhole) {
    gametest::HostMedia media(ZeroDisc);
    const Fixture& clip = fixture("at3_stereo_440L_880R");
    media.writeClip("PSP/parlando/zero/at3/v0042.at3", clipBytes(clip));
    expectHeardInTurn(media.run(scenario({{"0042", &clip}})), {&clip});
}

}  // namespace
