#include "engine_rig.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "core/settings.h"
#include "game/dialog_state.h"
#include "playback/decoder_table.h"
#include "playback/voice_pack.h"
#include "sys/guest_memory.h"

namespace engine_rig {
namespace {

// SetUp publishes the sum of base and offset as the counter's address and runTicks stores there,
// so the two must agree.
constexpr uint32_t GameStructure = 0x09F00000;
constexpr uint32_t TickCounterOffset = 12504;
constexpr const char* PackPath = "PSP/parlando/zero/voice.pak";

}  // namespace

std::vector<int16_t> stereoFrames(int32_t frames, int seed) {
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        // With seed 1 frame 0 is 1001 and -3002, frame 1 is 1008 and -3015. The casts wrap long
        // clips around: frame 4539 on the left is -32762.
        samples[2 * size_t(i)] = int16_t(uint16_t(i * 7 + seed * 1000 + 1));
        samples[2 * size_t(i) + 1] = int16_t(uint16_t(-(i * 13) - seed * 3000 - 2));
    }
    return samples;
}

// As the emulator scales: rounded down, and from 0x4000 up with the volume's low three bits
// dropped; 0x8000 copies.
int16_t playedSample(int16_t sample, int32_t percent) {
    // At 60 percent the volume is 19660, used as 19656 once its low three bits are gone; 32767
    // then plays as 19655.
    const int64_t volume = percent * 32768 / 100;
    if (volume == 0x8000) return sample;
    const int64_t scaled = volume < 0x4000 ? sample * volume : sample * (volume / 8) * 8;
    return int16_t(std::clamp<int64_t>(scaled >> 15, INT16_MIN, INT16_MAX));
}

std::vector<int16_t> played(const std::vector<int16_t>& samples, int32_t percent) {
    std::vector<int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [&](int16_t s) { return playedSample(s, percent); });
    return out;
}

std::vector<int16_t> joinedSamples(const std::vector<standin::CapturedBlock>& blocks) {
    std::vector<int16_t> samples;
    for (const auto& block : blocks) samples.insert(samples.end(), block.samples.begin(), block.samples.end());
    return samples;
}

void EngineRig::SetUp() {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("parlando-engine-" + std::to_string(random()) + std::to_string(random()));
    stick_ = folder_ / "ms0";
    fs::create_directories(stick_ / "PSP/parlando/zero");
    // The reset must come first, since it also switches off the keeping of captured blocks.
    standin::resetFirmware();
    standin::keepCapturedBlocks();
    standin::mountFolder("ms0", stick_.string(), false);
    using namespace parlando;
    // These fields are global and would carry one test's values into the next.
    for (auto* field : {&dialogState.dialogKind, &dialogState.voiceActive, &dialogState.textActive,
                        &dialogState.autoAdvanceArmed, &dialogState.charCount, &dialogState.textStartTick,
                        &dialogState.textDeadline, &dialogState.voiceStartTick, &dialogState.voiceDeadline})
        field->set(0);
    settings.WaitTimeDialogWithVoice.set(500);
    tickCounterOffset.set(TickCounterOffset);
    tickCounterAddress.set(GameStructure + TickCounterOffset);
    sys::storeWord(GameStructure + TickCounterOffset, 0);
    tick_ = 0;
}

void EngineRig::TearDown() {
    // Observers can hold a test's own object, so this one goes before stopPlayback can set more
    // flags.
    standin::observeEventFlagSets(nullptr);
    parlando::stopPlayback();
    parlando::closeVoicePack(&parlando::voicePack);
    parlando::tickCounterAddress.set(0);
    standin::resetFirmware();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void EngineRig::writeStickFile(const std::string& path, const std::string& bytes) const {
    fs::create_directories(onStick(path).parent_path());
    std::ofstream(onStick(path), std::ios::binary) << bytes;
}

void EngineRig::usePack(const std::vector<std::pair<uint32_t, std::string>>& clips) {
    writeStickFile(PackPath, packBytes("wav", clips));
    ASSERT_TRUE(parlando::openVoicePack(&parlando::voicePack, (std::string("ms0:/") + PackPath).c_str()));
}

void EngineRig::requestPacked(uint32_t voiceId, int32_t volume) {
    ASSERT_TRUE(parlando::requestVoice({nullptr, voiceId, volume, parlando::initWavDecoder}));
}

void EngineRig::requestLoose(const std::string& clipPath, int32_t volume, parlando::DecoderInit init) {
    ASSERT_TRUE(parlando::requestVoice({clipPath.c_str(), 0, volume, init ? init : parlando::initWavDecoder}));
}

void EngineRig::runTicks(uint32_t ticks) {
    for (uint32_t i = 0; i < ticks; ++i) {
        // The counter is stored after the clock has moved, so threads that run during the first
        // tick still read 0.
        standin::advanceClockTo(standin::Nanoseconds(tick_ + 1) * standin::NanosecondsPerTick);
        ++tick_;
        parlando::sys::storeWord(GameStructure + TickCounterOffset, tick_);
    }
}

}  // namespace engine_rig
