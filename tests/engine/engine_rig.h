// A running engine on the firmware stand-in: a memory stick in a temporary folder, the game's
// tick counter in guest memory, the virtual clock driven tick by tick, and clips made from
// known PCM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "firmware/stand_in.h"
#include "playback/playback_engine.h"
#include "test_media.h"

namespace engine_rig {

namespace fs = std::filesystem;

inline constexpr int32_t BlockFrames = 1600;
inline constexpr int32_t HalfFrames = 24000;

// Interleaved stereo frames whose samples differ from frame to frame and between the sides.
std::vector<int16_t> stereoFrames(int32_t frames, int seed = 1);
using testing_media::packBytes;
using testing_media::wavClip;

// What the hardware plays of a sample at a volume percentage.
int16_t playedSample(int16_t sample, int32_t percent);
std::vector<int16_t> played(const std::vector<int16_t>& samples, int32_t percent);

std::vector<int16_t> joinedSamples(const std::vector<standin::CapturedBlock>& blocks);

class EngineRig : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path onStick(const std::string& path) const { return stick_ / path; }
    void writeStickFile(const std::string& path, const std::string& bytes) const;
    // Writes the game's pack and opens it as start-up would.
    void usePack(const std::vector<std::pair<uint32_t, std::string>>& clips);

    void requestPacked(uint32_t voiceId, int32_t volume = 100);
    void requestLoose(const std::string& clipPath, int32_t volume = 100, parlando::DecoderInit init = nullptr);

    // Moves the clock on tick by tick, keeping the game's counter in step.
    void runTicks(uint32_t ticks);
    uint32_t tick() const { return tick_; }

    std::vector<int16_t> heard() const { return joinedSamples(standin::capturedBlocks()); }

private:
    fs::path folder_;
    fs::path stick_;
    uint32_t tick_ = 0;
};

}  // namespace engine_rig
