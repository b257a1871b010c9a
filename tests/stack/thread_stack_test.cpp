// How deep the engine's threads reach into their stacks. Each clip plays whole from the pack and
// again as a loose file, with readThread and soundThread on painted stacks of their own; what
// they used is printed and held to the stack each thread asks the firmware for.
//
// A 32-bit MIPS build is the measure: its o32 frames of the same code are no smaller than the
// handheld's EABI ones (each calling frame keeps an argument area the EABI does not), so what it
// needs plus the margin below must fit. A 64-bit build widens pointers and saved registers, which
// at most doubles what the same code needs: there the figure must stay within twice the stack,
// beyond which no 32-bit build of that code would fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "at3_clips.h"
#include "engine_rig.h"
#include "module_runtime_seam.h"
#include "playback/decoder_table.h"
#include "playback/engine_state.h"
#include "playback/voice_pack.h"
#include "sys/psp/runtime/module_heap.h"
#include "playback/ogg/ogg_open_bounds.h"
#include "vorbis_header_craft.h"
#include "watched_threads.h"

namespace {

using parlando::DecoderInit;

// What no desktop run shows: the words the firmware keeps at the top of a thread's stack, and the
// frames of its ATRAC library, which runs in user mode on the caller's stack. (The other calls
// the threads make enter the kernel, which runs on a stack of its own.)
constexpr size_t Margin = 1024;

size_t allowance(size_t requestedBytes) {
    return sizeof(void*) == 4 ? requestedBytes - Margin : 2 * requestedBytes;
}

struct StackCase {
    const char* name;
    const char* format;  // pack tag and loose folder
    DecoderInit init;
    std::string (*clip)();
    int32_t firmwareStart;  // frames of the clip's total that the ATRAC library never delivers
};

template <const char* Name>
std::string ogg() { return testing_media::readFile(std::string(PARLANDO_FIXTURES) + "/ogg/" + Name + ".ogg"); }

template <const char* Name>
std::string at3() { return at3_clips::clipBytes(at3_clips::fixture(Name)); }

template <uint16_t Channels, uint32_t Rate>
std::string wav() { return testing_media::wavClip(Channels, Rate, testing_media::rampSamples(Channels * Rate * 3 / 2)); }

constexpr char Mono22050[] = "mono_22050";
constexpr char Mono48000[] = "mono_48000";
constexpr char Stereo22050[] = "stereo_22050";
constexpr char Stereo48000[] = "stereo_48000";
constexpr char Stereo44100Long[] = "stereo_44100_long";  // blocks of 512 and 4096 frames, quality -1
constexpr char Stereo44100Q10[] = "stereo_44100_q10";
constexpr char At3Stereo[] = "at3_stereo_440L_880R";
constexpr char At3PlusStereo[] = "at3p_stereo_1000L_1500R";
constexpr char At3PlusMono[] = "at3p_mono_speech";

// The clip with blocks of 4096 frames, its setup given the largest codebook the header walk lets
// through, or as many books of 8-dimensional values as it lets through: the stack and the heap
// those bounds were derived for.
std::string longClipWith(const std::vector<vorbis_craft::Codebook>& books) {
    vorbis_craft::Headers headers = vorbis_craft::splitClip(ogg<Stereo44100Long>());
    headers.setup = vorbis_craft::withCodebooks(headers.setup, books);
    return vorbis_craft::pageClip(headers);
}

std::string bookAtTheStackBound() { return longClipWith({{parlando::maxCodebookUsedEntries(parlando::OggOpenBounds.stackBytes)}}); }

std::string headersAtTheHeapShare() {
    std::vector<vorbis_craft::Codebook> books;
    while (vorbis_craft::walkHeaders(longClipWith(books)).bounded) books.push_back({256, 8});
    books.pop_back();
    return longClipWith(books);
}

// The same clip with a setup whose modes' residue decode maps take as much of the share as the
// walk lets through: the heap while it plays.
std::string modeTablesAtTheHeapShare() {
    const vorbis_craft::Headers headers = vorbis_craft::splitClip(ogg<Stereo44100Long>());
    auto withPartitions = [&](uint32_t partitions) {
        return vorbis_craft::withTail(headers, [&](vorbis_craft::Tail& tail, uint32_t ownBooks) {
            tail.phraseBook = ownBooks + 1, tail.residuePartitions = partitions, tail.modes = 4;
        });
    };
    uint32_t partitions = 1;
    while (partitions < 31 && vorbis_craft::walkHeaders(withPartitions(partitions + 1)).bounded) ++partitions;
    return withPartitions(partitions);
}

class ThreadStacks : public engine_rig::EngineRig, public testing::WithParamInterface<StackCase> {
protected:
    // Plays the request until the engine has ended the clip; false when it never did or ended it
    // before the clip's last frame.
    bool playToEnd(const parlando::VoiceRequest& request) {
        if (!parlando::requestVoice(request)) return false;
        const parlando::PlaybackEngine& engine = parlando::playbackEngine;
        for (int step = 0; step < 200; ++step) {
            runTicks(10);
            const bool ended = engine.firstHalfCount == 0 && engine.secondHalfCount == 0;
            if (ended) return engine.decoder.framesDelivered == engine.decoder.totalFrames - GetParam().firmwareStart;
        }
        return false;
    }
};

TEST_P(ThreadStacks, StayWithinWhatTheyAskFor) {
    const StackCase& c = GetParam();
    const std::string bytes = c.clip();
    const std::string loose = std::string("PSP/parlando/zero/") + c.format + "/v1." + c.format;
    writeStickFile("PSP/parlando/zero/voice.pak", engine_rig::packBytes(c.format, {{1, bytes}}));
    writeStickFile(loose, bytes);
    ASSERT_TRUE(parlando::openVoicePack(&parlando::voicePack, "ms0:/PSP/parlando/zero/voice.pak"));
    ASSERT_TRUE(parlando::startPlayback());
    runTicks(3);
    resetModuleHeapPeak();
    EXPECT_TRUE(playToEnd({nullptr, 1, 100, c.init})) << "from the pack";
    EXPECT_TRUE(playToEnd({("ms0:/" + loose).c_str(), 0, 100, c.init})) << "loose";
    ASSERT_TRUE(parlando::stopPlayback());
    std::printf("heap        %-24s %6u of %u bytes\n", c.name, moduleHeapPeakBytes(), parlando::runtime::ModuleHeapBytes);

    for (const char* name : {"readThread", "soundThread"}) {
        const stack_watch::ThreadStack stack = stack_watch::watchedThread(name);
        ASSERT_GT(stack.highWaterMark, 0u) << name << " never ran on its painted stack";
        std::printf("%-11s %-24s %6zu of %zu bytes\n", name, c.name, stack.highWaterMark, stack.requestedBytes);
        EXPECT_LE(stack.highWaterMark, allowance(stack.requestedBytes)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ThreadStacks,
    testing::Values(StackCase{"wav_mono_22050", "wav", parlando::initWavDecoder, wav<1, 22050>, 0},
                    StackCase{"wav_stereo_48000", "wav", parlando::initWavDecoder, wav<2, 48000>, 0},
                    StackCase{Mono22050, "ogg", parlando::initOggDecoder, ogg<Mono22050>, 0},
                    StackCase{Mono48000, "ogg", parlando::initOggDecoder, ogg<Mono48000>, 0},
                    StackCase{Stereo22050, "ogg", parlando::initOggDecoder, ogg<Stereo22050>, 0},
                    StackCase{Stereo48000, "ogg", parlando::initOggDecoder, ogg<Stereo48000>, 0},
                    StackCase{Stereo44100Long, "ogg", parlando::initOggDecoder, ogg<Stereo44100Long>, 0},
                    StackCase{Stereo44100Q10, "ogg", parlando::initOggDecoder, ogg<Stereo44100Q10>, 0},
                    StackCase{"ogg_book_at_the_stack_bound", "ogg", parlando::initOggDecoder, bookAtTheStackBound, 0},
                    StackCase{"ogg_headers_at_the_heap_share", "ogg", parlando::initOggDecoder, headersAtTheHeapShare,
                              0},
                    StackCase{"ogg_mode_tables_at_the_heap_share", "ogg", parlando::initOggDecoder,
                              modeTablesAtTheHeapShare, 0},
                    StackCase{At3Stereo, "at3", parlando::initAt3Decoder, at3<At3Stereo>, at3_clips::Atrac3Start},
                    StackCase{At3PlusStereo, "at3", parlando::initAt3Decoder, at3<At3PlusStereo>,
                              at3_clips::Atrac3plusStart},
                    StackCase{At3PlusMono, "at3", parlando::initAt3Decoder, at3<At3PlusMono>,
                              at3_clips::Atrac3plusStart}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
