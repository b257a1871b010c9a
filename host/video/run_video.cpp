#include "video/run_video.h"

#include <stdexcept>

#include "firmware/clock.h"
#include "firmware/guest_memory.h"

namespace video {
namespace {

constexpr uint32_t FrameBufferBytes = 512 * 272 * 2;

}  // namespace

// The game presents its first frame at its first tick: that is where the video begins.
RunVideo::RunVideo(const std::filesystem::path& path) : writer_(path, standin::NanosecondsPerTick), audio_(writer_) {}

void RunVideo::addFrame(uint32_t frameBuffer, const std::vector<standin::CapturedBlock>& ended) {
    const uint8_t* pixels = standin::guestBytes(frameBuffer, FrameBufferBytes);
    if (pixels == nullptr) throw std::runtime_error("the frame buffer is not in guest memory");
    // Ticks the game lost to the plug-in's decoding show its next frame.
    const auto tick = uint64_t(standin::clockNow() / standin::NanosecondsPerTick);
    do writer_.addFrame(pixels);
    while (writer_.frames() < tick);
    audio_.feed(ended);
}

void RunVideo::finish(const std::vector<standin::CapturedBlock>& rest) {
    audio_.feedAll(rest);
    writer_.finish();
}

}  // namespace video
