// Hands what the stand-in's audio channel played to a video as the run goes on: each block once
// its playing time has ended (its samples are final then), and silence while the channel idles.
#pragma once

#include <cstddef>

#include "video_writer.h"

namespace video {

class PlayedAudio {
public:
    explicit PlayedAudio(VideoWriter& writer) : writer_(writer) {}

    // After a frame: every block that has ended by now.
    void feed();
    // At the end of the run: every block the channel took.
    void feedAll();

private:
    void feedBlocks(bool all);

    VideoWriter& writer_;
    size_t next_ = 0;  // the first block not handed on
};

}  // namespace video
