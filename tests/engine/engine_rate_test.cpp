// A clip whose rate the audio channel refuses, met while the channel still holds blocks of the clip
// before it: the engine gives the channel back within a few blocks and goes on with the next clip.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_rig.h"
#include "probe_decoder.h"

using namespace engine_rig;

namespace {

class RefusedRate : public EngineRig {
protected:
    void SetUp() override {
        EngineRig::SetUp();
        ASSERT_TRUE(parlando::startPlayback());
    }
    void request(int clip) { requestLoose("probe:" + std::to_string(clip), 100, initProbeDecoder); }
};

TEST_F(RefusedRate, TheNextClipIsHeardWithinAFewTicks) {
    for (const uint32_t refused : {7u, 1u, 7999u}) {
        SCOPED_TRACE(refused);
        setProbeClips({{60000}, {5000, refused}, {60000, 22050}});
        const auto before = std::ptrdiff_t(standin::capturedBlocks().size());
        request(0);
        runTicks(10);
        request(1);
        runTicks(1);
        request(2);
        runTicks(10);
        const std::vector<standin::CapturedBlock> blocks = standin::capturedBlocks();
        const std::vector<int16_t> all = joinedSamples({blocks.begin() + before, blocks.end()});
        const std::vector<int16_t> next = probeFrames(2, 0, BlockFrames);
        EXPECT_NE(std::search(all.begin(), all.end(), next.begin(), next.end()), all.end());
    }
}

}  // namespace
