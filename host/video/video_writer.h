// A video of the run: the presented screens at 30 frames a second and the audio the channel
// played, encoded and muxed through FFmpeg's libraries as they come, frame by frame and block
// by block, so nothing of the whole run is held. The encoders run on threads of their own; the
// game's thread only copies a screen that changed and hands the work over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "firmware/audio.h"
#include "video/audio_track.h"

namespace video {

class VideoWriter {
public:
    // The file's extension chooses the container (.mp4, .mkv, .webm). `origin`: the stand-in's
    // time at which the first frame is shown. Throws std::runtime_error with the reason when
    // the file cannot be started; nothing is left behind then.
    VideoWriter(const std::filesystem::path& path, standin::Nanoseconds origin);
    ~VideoWriter();  // unfinished: removes what was written
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The next frame: the visible 480 x 272 pixels of a 16-bit frame buffer of the game's layout.
    void addFrame(const uint8_t* frameBuffer);
    // The channel's blocks, in the order played, and the news that nothing plays before `time`.
    void addAudio(const standin::CapturedBlock& block);
    void audioSilentUntil(standin::Nanoseconds time);

    // The audio padded or cut to the frames' length, the encoders drained, the file completed
    // under its name. Each of these throws std::runtime_error when writing fails.
    void finish();

    uint64_t frames() const;

private:
    struct Encoding;
    std::unique_ptr<Encoding> encoding_;
    AudioTrack track_;
};

}  // namespace video
