// The plug-in stops at every moment of a clip's life, in every format, from the pack and from a
// loose file, with the order of the engine's threads varied by seed, and once more with a stop
// of the clip posted in the same moment: stopPlayback always returns, both threads have ended
// and the channel is given back. (A wait that never ends stops the run as a deadlock.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine_rig.h"
#include "playback/decoder_table.h"

using namespace engine_rig;

namespace {

constexpr int Seeds = 3;
constexpr standin::Nanoseconds Step = standin::NanosecondsPerSecond / 200;

struct ClipKind {
    const char* name;
    parlando::DecoderInit init;
    bool packed;
};

std::string fixtureBytes(const std::string& relative) {
    std::ifstream in(std::string(PARLANDO_SOURCE_DIR) + "/tests/fixtures/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StopAnytime : public EngineRig, public testing::WithParamInterface<ClipKind> {
protected:
    void request() {
        const ClipKind kind = GetParam();
        if (kind.packed) {
            requestPacked(7);
        } else if (kind.init == parlando::initWavDecoder) {
            requestLoose("ms0:/clip.wav");
        } else {
            requestLoose(kind.init == parlando::initOggDecoder ? "ms0:/clip.ogg" : "ms0:/clip.at3", 100, kind.init);
        }
    }

    void prepare() {
        const ClipKind kind = GetParam();
        if (kind.packed)
            usePack({{7, wavClip(2, 44100, stereoFrames(30000))}});
        else if (kind.init == parlando::initWavDecoder)
            writeStickFile("clip.wav", wavClip(1, 22050, std::vector<int16_t>(20000, 3)));
        else if (kind.init == parlando::initOggDecoder)
            writeStickFile("clip.ogg", fixtureBytes("ogg/" + std::string("mono_22050") + ".ogg"));
        else
            writeStickFile("clip.at3", fixtureBytes("at3/at3_short_1000L_2000R.at3"));
    }

    // Runs until `blocks` were handed over; false when the output ended first.
    bool runUntilBlocks(size_t blocks) {
        standin::Nanoseconds lastNewBlock = standin::clockNow();
        for (size_t seen = 0; (seen = standin::capturedBlocks().size()) < blocks;) {
            const standin::Nanoseconds time = standin::clockNow() + Step;
            standin::advanceClockTo(time);
            if (standin::capturedBlocks().size() != seen) lastNewBlock = time;
            if (time - lastNewBlock > standin::NanosecondsPerSecond / 2) return false;
        }
        return true;
    }
};

TEST_P(StopAnytime, EveryStopEndsBothThreadsAndGivesTheChannelBack) {
    prepare();
    for (size_t blocks = 0;; ++blocks) {
        bool reached = true;
        for (int seed = 0; seed < Seeds && reached; ++seed) {
            for (bool stopToo : {false, true}) {
                standin::resetThreads();
                standin::resetAudio();
                standin::varyThreadOrder(uint32_t(blocks * 131 + unsigned(seed) * 7 + (stopToo ? 1 : 0)));
                ASSERT_TRUE(parlando::startPlayback());
                request();
                reached = runUntilBlocks(blocks);
                if (stopToo) parlando::stopVoice();
                EXPECT_TRUE(parlando::stopPlayback());
                EXPECT_TRUE(standin::pluginThreads().empty()) << blocks << " blocks, seed " << seed;
                EXPECT_FALSE(standin::audioChannel().reserved) << blocks << " blocks, seed " << seed;
            }
        }
        if (!reached) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, StopAnytime,
                         testing::Values(ClipKind{"WavPack", parlando::initWavDecoder, true},
                                         ClipKind{"WavFile", parlando::initWavDecoder, false},
                                         ClipKind{"OggFile", parlando::initOggDecoder, false},
                                         ClipKind{"At3File", parlando::initAt3Decoder, false}),
                         [](const testing::TestParamInfo<ClipKind>& info) { return info.param.name; });

}  // namespace
