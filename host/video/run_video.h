// parlando-host's video: every screen the game presents and the audio as the channel played it,
// written while the game runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "video/played_audio.h"
#include "video/video_writer.h"

namespace video {

class RunVideo {
public:
    // Throws std::runtime_error with the reason when the file cannot be started.
    explicit RunVideo(const std::filesystem::path& path);

    // At the end of each frame, with the frame buffer the game presented and the channel's
    // blocks that have ended since the last frame.
    void addFrame(uint32_t frameBuffer, const std::vector<standin::CapturedBlock>& ended);
    // After the plug-in has stopped: the rest of the blocks the channel took, then the file
    // completed under its name.
    void finish(const std::vector<standin::CapturedBlock>& rest);

    uint64_t frames() const { return writer_.frames(); }

private:
    VideoWriter writer_;
    PlayedAudio audio_;
};

}  // namespace video
