// The stand-in's SRC channel on the virtual clock, its capture, and the captured audio as WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "firmware/audio_wav.h"
#include "firmware/stand_in.h"
#include "plugin_task.h"

using engine_rig::startTask;
using engine_rig::Task;
using standin::Nanoseconds;

namespace {

constexpr int BlockFrames = 1600;
constexpr int ErrorNotReserved = int(0x80260008);
// Stands both for reserving a channel that is already held and for releasing one whose samples the
// mixer has not all taken.
constexpr int ErrorBusy = int(0x80268002);

class Audio : public testing::Test {
protected:
    void SetUp() override {
        standin::resetFirmware();
        standin::keepCapturedBlocks();
    }
    void TearDown() override { standin::resetFirmware(); }
};

struct ReserveCase {
    int frames, rate, channels, result;
};

TEST_F(Audio, ReserveTakesOnlyTheHardwaresRatesSizesAndChannelCount) {
    // The refused rows change one value each from an accepted one: a rate off the list, 1 or 4
    // channels, and sizes of 16 and 4112 frames. The last row shows that the top bit of the size
    // is ignored.
    const ReserveCase cases[] = {
        {1600, 8000, 2, 0},     {1600, 11025, 2, 0},  {1600, 12000, 2, 0},
        {1600, 16000, 2, 0},    {1600, 22050, 2, 0},  {1600, 24000, 2, 0},
        {1600, 32000, 2, 0},    {1600, 44100, 2, 0},  {1600, 48000, 2, 0},
        {1600, 44000, 2, int(0x8026000A)},            {1600, 11050, 2, int(0x8026000A)},
        {1600, 44100, 1, int(0x80000104)},            {1600, 44100, 4, int(0x80000003)},
        {16, 44100, 2, int(0x80000104)},              {4112, 44100, 2, int(0x80000104)},
        {int(0x80000000 | 1600), 44100, 2, 0},
    };
    for (const ReserveCase& c : cases) {
        EXPECT_EQ(sceAudioSRCChReserve(c.frames, c.rate, c.channels), c.result) << c.rate << " Hz, " << c.frames;
        // A granted channel must be given back at once, or the next row would get ErrorBusy
        // whatever its values.
        if (c.result == 0) {
            EXPECT_EQ(sceAudioSRCChRelease(), 0);
        }
    }
    ASSERT_EQ(sceAudioSRCChReserve(1600, 0, 2), 0);
    EXPECT_EQ(standin::audioChannel().rate, 44100u) << "rate 0 is the default rate";
    EXPECT_EQ(sceAudioSRCChReserve(1600, 22050, 2), ErrorBusy);
    EXPECT_EQ(sceAudioSRCChRelease(), 0);
    EXPECT_EQ(sceAudioSRCChRelease(), ErrorNotReserved);
    std::vector<int16_t> block(2 * BlockFrames);
    EXPECT_EQ(sceAudioSRCOutputBlocking(0x8000, block.data()), ErrorNotReserved);
}

// The emulator's mixer runs every 64 frames of its 44100 Hz output, from boot.
Nanoseconds mixerUpdate(int64_t update) { return update * 64 * standin::NanosecondsPerSecond / 44100; }

struct QueueCase {
    int rate;
    std::vector<int64_t> returnUpdates;  // the update after which each output call returns
    int64_t heardFrom;                   // the update that reaches the first block
    int64_t emptyAt;                     // the update that takes the last sample
};

// An output call waits while the mixer counts off the frames the queue held when the call came,
// 64 a time whatever the rate; the mixer takes 128 × rate / 44100 samples a time. So the queue
// holds the block playing and the one after it at 44100 Hz, and nearly two more at 22050 Hz.
TEST_F(Audio, OutputWaitsAsTheEmulatorsQueueDrains) {
    // At 44100 Hz an update takes 64 frames, so a block lasts 25 updates and four last 100. At
    // 22050 Hz it takes 32: when the third call comes at update 25, the queue holds 3200 - 800 =
    // 2400 frames, and 2400 / 64 rounds up to 38, giving 63. At 48000 Hz 139.3 samples an update
    // would empty the 12800 in 92 updates; the rounded share needs 93.
    const QueueCase cases[] = {
        {44100, {0, 25, 50, 75}, 1, 100},
        {22050, {0, 25, 63, 107}, 1, 200},
        {48000, {0, 25, 48, 71}, 1, 93},
    };
    for (const QueueCase& c : cases) {
        standin::resetFirmware();
        standin::keepCapturedBlocks();
        ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, c.rate, 2), 0);
        std::vector<Nanoseconds> returned;
        std::vector<int16_t> samples(2 * BlockFrames, 100);
        Task output = [&] {
            for (size_t i = 0; i < c.returnUpdates.size(); ++i) {
                if (sceAudioSRCOutputBlocking(0x8000, samples.data()) != BlockFrames) return -1;
                returned.push_back(standin::clockNow());
            }
            return 0;
        };
        const SceUID id = startTask("output", output);
        // By the first update only the first call has returned; the second is waiting for the 1600
        // frames queued before it.
        standin::advanceClockTo(mixerUpdate(1));
        EXPECT_EQ(returned, std::vector<Nanoseconds>{0}) << c.rate << " Hz: an idle channel takes the block at once";
        EXPECT_EQ(standin::pluginThreads().at(0).waitingFor, "audio");
        // Waiting from the test runs the virtual clock on until the thread's last call has
        // returned.
        EXPECT_EQ(sceKernelWaitThreadEnd(id, nullptr), 0);
        std::vector<Nanoseconds> returns, starts;
        for (int64_t update : c.returnUpdates) returns.push_back(update == 0 ? 0 : mixerUpdate(update));
        EXPECT_EQ(returned, returns) << c.rate << " Hz";
        // A block where the one before it ends: the emulator's rounded share per update stretches
        // blocks at 48000 Hz a little, which the heard times leave out.
        for (const auto& captured : standin::capturedBlocks()) starts.push_back(captured.start);
        ASSERT_EQ(starts.size(), c.returnUpdates.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ(starts[i], mixerUpdate(c.heardFrom) + Nanoseconds(i * BlockFrames) * standin::NanosecondsPerSecond / c.rate)
                << c.rate << " Hz, block " << i;
        // One nanosecond before the update that takes the last sample the release must fail, and
        // at that update succeed, which pins emptyAt exactly.
        standin::advanceClockTo(mixerUpdate(c.emptyAt) - 1);
        EXPECT_EQ(sceAudioSRCChRelease(), ErrorBusy) << c.rate << " Hz: the mixer has samples left";
        standin::advanceClockTo(mixerUpdate(c.emptyAt));
        EXPECT_EQ(sceAudioSRCChRelease(), 0) << c.rate << " Hz";
    }
}

// The output thread and a decoding one: of the same priority, the decoding keeps the processor
// longer than the queue lasts, the channel runs dry and what comes next is heard late; of a
// lower one, the output thread takes the processor whenever the channel lets it go on.
TEST_F(Audio, DecodingLongerThanTheQueueLastsLetsTheChannelRunDryUnlessTheOutputIsOfHigherPriority) {
    // A block at 48000 Hz is 33333333.3 ns, cut to 33333333, so blocks that follow on exactly show
    // a gap of 0 or 1 below.
    const Nanoseconds block = Nanoseconds(BlockFrames) * standin::NanosecondsPerSecond / 48000;
    // A lower number is a higher priority: against the output's 16, the decoding is first an equal
    // and then one step below.
    for (int decodingPriority : {16, 17}) {
        standin::resetFirmware();
        standin::keepCapturedBlocks();
        ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, 48000, 2), 0);
        ASSERT_TRUE(standin::setDecodeRate("ogg", 240000));  // 24000 frames in 100 ms
        std::vector<int16_t> samples(2 * BlockFrames, 100);
        Task output = [&] {
            for (int i = 0; i < 8; ++i) sceAudioSRCOutputBlocking(0x8000, samples.data());
            return 0;
        };
        Nanoseconds decoded = 0;
        Task refill = [&] {
            // The delay lets the output fill the queue first. Decoding then runs from 40 ms to 140
            // ms, which is the time checked at the end.
            sceKernelDelayThread(40000);
            standin::spendDecodeTime(0x99, 24000);
            decoded = standin::clockNow();
            return 0;
        };
        const SceUID playing = startTask("soundThread", output, 16);
        const SceUID decoding = startTask("readThread", refill, decodingPriority);
        EXPECT_EQ(sceKernelWaitThreadEnd(playing, nullptr), 0);
        EXPECT_EQ(sceKernelWaitThreadEnd(decoding, nullptr), 0);
        const auto blocks = standin::capturedBlocks();
        ASSERT_EQ(blocks.size(), 8u);
        std::vector<Nanoseconds> gaps;
        for (size_t i = 1; i < blocks.size(); ++i) gaps.push_back(blocks[i].start - blocks[i - 1].start - block);
        const auto following = std::count_if(gaps.begin(), gaps.end(), [](Nanoseconds gap) { return gap == 0 || gap == 1; });
        if (decodingPriority == 16) {
            // Three blocks queued by 40 ms last to about 100 ms, while the equal decoding thread
            // keeps the processor until 140 ms; the fourth block is thus some 40 ms late and the
            // other six of the seven gaps stay closed.
            EXPECT_GT(*std::max_element(gaps.begin(), gaps.end()), 30000000) << "the queue ran dry for a good part of the 100 ms";
            EXPECT_EQ(following, 6) << "the other blocks follow one another (to the nanosecond): " << testing::PrintToString(gaps);
        } else {
            EXPECT_EQ(following, 7) << "every block follows the one before: " << testing::PrintToString(gaps);
        }
        EXPECT_EQ(decoded, 140000000) << "the decoding takes its 100 ms either way: handing blocks over costs no time";
    }
}

TEST_F(Audio, ANullBlockQueuesNothingAndReturnsZeroAfterTheWait) {
    ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, 44100, 2), 0);
    std::vector<int16_t> samples(2 * BlockFrames, 100);
    std::vector<std::pair<int, Nanoseconds>> returned;
    Task output = [&] {
        // The null call comes with 1600 frames queued and waits 1600 / 64 = 25 updates for them,
        // the same wait as for a real block.
        for (void* buffer : {static_cast<void*>(samples.data()), static_cast<void*>(nullptr)}) {
            const int result = sceAudioSRCOutputBlocking(0x8000, buffer);
            returned.emplace_back(result, standin::clockNow());
        }
        return 0;
    };
    EXPECT_EQ(sceKernelWaitThreadEnd(startTask("output", output), nullptr), 0);
    using Returned = std::vector<std::pair<int, Nanoseconds>>;
    EXPECT_EQ(returned, (Returned{{BlockFrames, 0}, {0, mixerUpdate(25)}}));
    EXPECT_EQ(standin::capturedBlocks().size(), 1u);
    // At 44100 Hz those 25 updates are also what the mixer needs to take the whole block, so the
    // channel can be released right after the null call.
    EXPECT_EQ(sceAudioSRCChRelease(), 0);
}

// Rounded down, as the emulator's shifts round; from 0x4000 up it scales by the volume's top 17
// bits only (0x4CCC as 0x4CC8).
TEST_F(Audio, VolumeScalesEachSampleRoundingDownAndClampsIt) {
    ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, 44100, 2), 0);
    std::vector<int16_t> samples(2 * BlockFrames);
    // Both extremes and a negative number that doesn't divide evenly show the clamping and the
    // direction of rounding.
    const int16_t pattern[] = {32767, -32768, 1000, -1001};
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = pattern[i % 4];
    struct Expected {
        int volume;
        std::vector<int16_t> first;
    };
    // At 0x2000, a quarter, -1001 gives -250.25 and so -251. At 0x4CCC the 32767 shows the dropped
    // bits: 0x4CC8 gives 19655, where the full volume would give 19659. At 0x10000, twice, 32767
    // and -32768 stay at their limits.
    const Expected expected[] = {{0x8000, {32767, -32768, 1000, -1001}}, {0x2000, {8191, -8192, 250, -251}},
                                 {0x4000, {16383, -16384, 500, -501}},   {0x4CCC, {19655, -19656, 599, -601}},
                                 {0x10000, {32767, -32768, 2000, -2002}}, {0, {0, 0, 0, 0}}};
    Task output = [&] {
        for (const Expected& e : expected) sceAudioSRCOutputBlocking(e.volume, samples.data());
        return 0;
    };
    EXPECT_EQ(sceKernelWaitThreadEnd(startTask("output", output), nullptr), 0);
    const auto blocks = standin::capturedBlocks();
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].volume, expected[b].volume);
        EXPECT_EQ(std::vector<int16_t>(blocks[b].samples.begin(), blocks[b].samples.begin() + 4), expected[b].first)
            << "volume 0x" << std::hex << expected[b].volume;
    }
    EXPECT_EQ(sceAudioSRCOutputBlocking(0x100000, samples.data()), int(0x8026000B));
}

std::vector<int16_t> firstSamples(const std::vector<standin::CapturedBlock>& blocks) {
    std::vector<int16_t> first;
    for (const standin::CapturedBlock& block : blocks) first.push_back(block.samples.at(0));
    return first;
}

// Four blocks from four buffers of their own, each holding its number.
Task fourBlocks(std::vector<std::vector<int16_t>>& buffers) {
    // The task keeps a reference to the buffers, so they must outlive its thread and may be
    // refilled only once that thread has ended.
    buffers.assign(4, {});
    for (size_t i = 0; i < buffers.size(); ++i) buffers[i].assign(2 * BlockFrames, int16_t(i + 1));
    return [&buffers] {
        for (auto& buffer : buffers) sceAudioSRCOutputBlocking(0x8000, buffer.data());
        return 0;
    };
}

TEST_F(Audio, AReaderTakesEndedBlocksAsTheyEndAndTheRestAtTheEnd) {
    ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, 48000, 2), 0);
    const Nanoseconds block = Nanoseconds(BlockFrames) * standin::NanosecondsPerSecond / 48000;
    std::vector<std::vector<int16_t>> buffers;
    Task output = fourBlocks(buffers);
    const SceUID id = startTask("output", output);
    standin::advanceClockTo(block + block / 2);
    EXPECT_EQ(firstSamples(standin::takeEndedBlocks()), std::vector<int16_t>{1});
    EXPECT_TRUE(standin::takeEndedBlocks().empty()) << "a block is taken once";
    EXPECT_EQ(firstSamples(standin::capturedBlocks()), (std::vector<int16_t>{2, 3})) << "the one playing and the one waiting";
    EXPECT_EQ(sceKernelWaitThreadEnd(id, nullptr), 0);
    // The thread ends when its last call returns, while blocks are still playing;
    // takeCapturedBlocks hands those over too, without waiting for their end.
    EXPECT_EQ(firstSamples(standin::takeCapturedBlocks()), (std::vector<int16_t>{2, 3, 4}));
    EXPECT_TRUE(standin::capturedBlocks().empty());

    // The reset drops the request to keep blocks made in SetUp, and nothing renews it before the
    // output.
    standin::resetFirmware();
    ASSERT_EQ(sceAudioSRCChReserve(BlockFrames, 48000, 2), 0);
    output = fourBlocks(buffers);
    EXPECT_EQ(sceKernelWaitThreadEnd(startTask("output", output), nullptr), 0);
    // Four block lengths more let all four blocks end, so an empty result can't come from blocks
    // still in play.
    standin::advanceClockTo(standin::clockNow() + 4 * block);
    EXPECT_TRUE(standin::takeCapturedBlocks().empty()) << "after a reset the channel keeps nothing unless asked";
}

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

uint32_t u32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    // Bytes are little-endian and read from the highest down: 22 56 00 00 in hex gives 0x5622,
    // which is 22050. An offset past the end throws.
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(offset + size_t(i)));
    return value;
}

// A block of one value, heard from `startBlocks` 22050 Hz blocks on.
standin::CapturedBlock blockOf(uint32_t rate, int16_t value, Nanoseconds startBlocks) {
    // The start is counted in 22050 Hz blocks whatever the rate, so 44100 Hz blocks at 1 and 2
    // leave a gap of half a 22050 Hz block.
    const Nanoseconds start = startBlocks * BlockFrames * standin::NanosecondsPerSecond / 22050;
    return {start, rate, 0x8000, std::vector<int16_t>(2 * BlockFrames, value), start};
}

bool writeWav(const std::vector<standin::CapturedBlock>& blocks, const std::filesystem::path& path) {
    standin::CapturedWavFile wav;
    if (!wav.open(path.string())) return false;
    for (const standin::CapturedBlock& block : blocks) wav.add(block);
    // Only finish puts the file at its path; open and add alone leave an older file there
    // untouched.
    return wav.finish();
}

TEST_F(Audio, CapturedWavIsCanonicalAtOneRateHasTheIdleTimeAndMarksARateChange) {
    const auto folder = std::filesystem::temp_directory_path() / ("parlando-wav-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto single = folder / "single.wav";
    ASSERT_TRUE(writeWav({blockOf(22050, 5, 1), blockOf(22050, 6, 2)}, single));
    const std::string one = bytesOf(single);
    ASSERT_EQ(one.size(), 44u + 3 * BlockFrames * 4) << "the channel was idle for a block before the first";
    EXPECT_EQ(one.substr(0, 4), "RIFF");
    EXPECT_EQ(u32At(one, 24), 22050u);
    EXPECT_EQ(u32At(one, 40), 3u * BlockFrames * 4);
    EXPECT_EQ(uint8_t(one[44 + BlockFrames * 4 - 1]), 0);
    EXPECT_EQ(uint8_t(one[44 + BlockFrames * 4]), 5);
    EXPECT_EQ(uint8_t(one[44 + 2 * BlockFrames * 4]), 6) << "no silence where the channel plays on";

    // At 44100 Hz a block lasts half a 22050 Hz one: the second ends at 1.5, the third starts at 2.
    const auto changed = folder / "changed.wav";
    ASSERT_TRUE(writeWav({blockOf(22050, 5, 0), blockOf(44100, 7, 1), blockOf(44100, 8, 2)}, changed));
    const std::string two = bytesOf(changed);
    const uint32_t dataBytes = u32At(two, 40);
    // The idle half of a 22050 Hz block is written at the new rate, where it takes 1600 frames, a
    // whole block.
    EXPECT_EQ(dataBytes, 4u * BlockFrames * 4) << "three blocks and a block of 44100 Hz silence";
    EXPECT_EQ(uint8_t(two[44 + BlockFrames * 4]), 7) << "a new rate starts where the channel took it";
    EXPECT_EQ(uint8_t(two[44 + 2 * BlockFrames * 4]), 0);
    EXPECT_EQ(uint8_t(two[44 + 3 * BlockFrames * 4]), 8);
    const size_t cue = 44 + dataBytes;
    EXPECT_EQ(two.substr(cue, 4), "cue ");
    EXPECT_EQ(u32At(two, cue + 8), 1u) << "one change";
    // The cue chunk holds its id, size and count in 12 bytes, then the point's own id and, at 16,
    // its position.
    EXPECT_EQ(u32At(two, cue + 16), uint32_t(BlockFrames)) << "the cue point is the first frame at the new rate";
    EXPECT_NE(two.find("rate 44100 Hz"), std::string::npos);
    // The RIFF size leaves out the 8 bytes of its own id and size field.
    EXPECT_EQ(u32At(two, 4), two.size() - 8);

    EXPECT_FALSE(writeWav({blockOf(22050, 5, 0)}, folder / "missing/x.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    {
        // Leaving the scope without finish must drop what was written and keep the earlier
        // single.wav.
        standin::CapturedWavFile unfinished;
        ASSERT_TRUE(unfinished.open((folder / "single.wav").string()));
        unfinished.add(blockOf(22050, 9, 0));
    }
    EXPECT_EQ(bytesOf(single), one) << "a file left unfinished replaces nothing";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "and leaves nothing beside it";
    std::filesystem::remove_all(folder);
}

}  // namespace
