// parlando-host's video: every screen the game presents and the audio as the channel played it,
// written while the game runs.
#pragma once

#include <cstdint>
#include <filesystem>

#include "played_audio.h"
#include "video_writer.h"

namespace video {

class RunVideo {
public:
    // Throws std::runtime_error with the reason when the file cannot be started.
    explicit RunVideo(const std::filesystem::path& path);

    // At the end of each frame, with the frame buffer the game presented.
    void addFrame(uint32_t frameBuffer);
    // After the plug-in has stopped: the last audio, then the file completed under its name.
    void finish();

    uint64_t frames() const { return writer_.frames(); }

private:
    VideoWriter writer_;
    PlayedAudio audio_;
};

}  // namespace video
