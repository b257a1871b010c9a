// The container and codecs of a video file, chosen by its extension.
#pragma once

#include <filesystem>
#include <optional>

namespace video {

struct ContainerChoice {
    const char* muxer;        // libavformat's name of the container
    const char* videoCodec;   // libavcodec's encoder names
    const char* audioCodec;
};

// .mp4: H.264 and AAC; .mkv: H.264 and Opus (Matroska records Opus's encoder delay, which it
// does not for AAC); .webm: VP9 and Opus. Nothing for another extension.
std::optional<ContainerChoice> containerFor(const std::filesystem::path& path);

}  // namespace video
