/*
 * Matches the extension exactly, case included, so "clip.MP4" yields nothing; the names returned
 * are string literals, which stay valid and need no freeing.
 */
#include "video/container_choice.h"

#include <string>

namespace video {

std::optional<ContainerChoice> containerFor(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".mp4") return ContainerChoice{"mp4", "libx264", "aac"};
    if (extension == ".mkv") return ContainerChoice{"matroska", "libx264", "libopus"};
    if (extension == ".webm") return ContainerChoice{"webm", "libvpx-vp9", "libopus"};
    return std::nullopt;
}

}  // namespace video
