// Hands what the stand-in's audio channel played to a video as the run goes on: each block once
// its playing time has ended (its samples are final then), and silence while the channel idles.
#pragma once

#include <vector>

#include "firmware/audio.h"
#include "video/video_writer.h"

namespace video {

class PlayedAudio {
public:
    explicit PlayedAudio(VideoWriter& writer) : writer_(writer) {}

    // After a frame: the blocks that have ended by now, in the order played.
    void feed(const std::vector<standin::CapturedBlock>& ended);
    // At the end of the run: the rest of the blocks the channel took.
    void feedAll(const std::vector<standin::CapturedBlock>& rest);

private:
    VideoWriter& writer_;
};

}  // namespace video
