#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "ogg_test_media.h"

using namespace ogg_test;

namespace {

constexpr size_t BlockFrames = 1600;  // the audio channel takes whole blocks
constexpr size_t WavHeaderBytes = 44;

// Two voiced lines, a stereo and a mono clip at the same rate, each given time to end.
constexpr const char* Scenario =
    "ticks 15\n"
    "message 0x5E \"#1001vThe first line.\\p\"\n"
    "wait text\n"
    "ticks 90\n"
    "close\n"
    "ticks 15\n"
    "message 0x5E \"#1002vThe second line.\\p\"\n"
    "wait text\n"
    "ticks 60\n"
    "close\n";

struct Clip {
    const char* name;
    uint16_t channels;
};
const Clip Clips[] = {{"stereo_48000", 2}, {"mono_48000", 1}};

// A memory stick with the clips as ids 1001 and 1002, the game "zero" in the drive.
class HostPlay : public testing::Test {
protected:
    Stick folder;  // a host folder only; the host program mounts its own firmware
    fs::path stick() const { return folder.root() / "ms0"; }

    void SetUp() override {
        fs::create_directories(stick() / "PSP/parlando/zero");
        fs::create_directories(folder.root() / "disc0");
        std::ofstream(folder.root() / "disc0/UMD_DATA.BIN") << "NPJH-50311|0000000000000000|0001|G";
        std::ofstream(folder.root() / "scenario.txt") << Scenario;
    }

    std::vector<int16_t> play() const {
        const fs::path heard = folder.root() / "heard.wav";
        const std::string command = std::string(PARLANDO_BIN_DIR) + "/parlando-host --ms '" + stick().string() +
                                    "' --disc '" + (folder.root() / "disc0").string() + "' --scenario '" +
                                    (folder.root() / "scenario.txt").string() + "' --wav '" + heard.string() + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string wav = readFile(heard);
        EXPECT_GT(wav.size(), WavHeaderBytes);
        EXPECT_EQ(wav.compare(36, 4, "data"), 0) << "one rate, so no cue points";
        std::vector<int16_t> samples((wav.size() - WavHeaderBytes) / 2);
        std::memcpy(samples.data(), wav.data() + WavHeaderBytes, samples.size() * 2);
        return samples;
    }
};

// Where the clip's frames are heard from `from` on, or npos: from where the first sound after
// `from` begins, less the reference's own quiet start, within a frame or two (the reference is
// decoded in floating point).
size_t findClip(const std::vector<int16_t>& heard, const std::vector<int16_t>& reference, size_t from) {
    const auto sounding = [](int16_t sample) { return std::abs(sample) > ReferenceTolerance; };
    const auto lead = size_t(std::find_if(reference.begin(), reference.end(), sounding) - reference.begin()) / 2 * 2;
    const auto sound = size_t(std::find_if(heard.begin() + long(from), heard.end(), sounding) - heard.begin()) / 2 * 2;
    if (sound == heard.size()) return std::string::npos;
    const std::vector<int16_t> silence(reference.size());
    for (size_t at = sound >= lead + 4 ? sound - lead - 4 : 0; at <= sound - std::min(sound, lead) + 4; at += 2) {
        if (at < from || at + reference.size() > heard.size()) continue;
        const std::vector<int16_t> part(heard.begin() + long(at), heard.begin() + long(at + reference.size()));
        if (part != silence && largestDifference(part, reference) <= ReferenceTolerance) return at;
    }
    return std::string::npos;
}

// Each clip is heard whole after the one before; everything else is silence.
void expectHeardWhole(const std::vector<int16_t>& heard) {
    std::vector<bool> ofClip(heard.size(), false);
    size_t from = 0;
    for (const Clip& clip : Clips) {
        const std::vector<int16_t> reference = referenceFrames(fixture(clip.name), clip.channels);
        const size_t at = findClip(heard, reference, from);
        ASSERT_NE(at, std::string::npos) << clip.name << " is not heard whole";
        std::fill(ofClip.begin() + long(at), ofClip.begin() + long(at + reference.size()), true);
        from = at + reference.size();
    }
    for (size_t i = 0; i < heard.size(); ++i) {
        if (!ofClip[i]) {
            ASSERT_EQ(heard[i], 0) << "sample " << i << " belongs to no clip";
        }
    }
}

TEST_F(HostPlay, OggPackIsHeardWhole) {
    const PackLayout layout =
        buildPack("ogg", {readFile(fixture(Clips[0].name)), readFile(fixture(Clips[1].name))}, 1001);
    std::ofstream(stick() / "PSP/parlando/zero/voice.pak", std::ios::binary) << layout.bytes;
    expectHeardWhole(play());
}

TEST_F(HostPlay, LooseOggFolderIsHeardWhole) {
    fs::create_directories(stick() / "PSP/parlando/zero/ogg");
    fs::copy_file(fixture(Clips[0].name), stick() / "PSP/parlando/zero/ogg/v1001.ogg");
    fs::copy_file(fixture(Clips[1].name), stick() / "PSP/parlando/zero/ogg/v1002.ogg");
    expectHeardWhole(play());
}

}  // namespace
