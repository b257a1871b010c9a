#include "clip_copy.h"

#include <algorithm>

namespace cliphoard {

bool openClip(const std::filesystem::path& path, ClipFile& clip) {
    clip.stream.open(path, std::ios::binary);
    if (!clip.stream) return false;
    clip.stream.seekg(0, std::ios::end);
    const std::streamoff end = clip.stream.tellg();
    if (end < 0) return false;
    clip.size = static_cast<uint64_t>(end);
    clip.stream.seekg(0);
    return static_cast<bool>(clip.stream);
}

CopyResult copyClip(ClipFile& clip, std::ostream& pack, std::vector<char>& buffer) {
    uint64_t left = clip.size;
    while (left > 0) {
        const std::streamsize chunk =
            static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
        // A clip that reads short would leave a wrong size in the index.
        if (!clip.stream.read(buffer.data(), chunk)) return CopyResult::ReadFailed;
        if (!pack.write(buffer.data(), chunk)) return CopyResult::WriteFailed;
        left -= static_cast<uint64_t>(chunk);
    }
    return CopyResult::Copied;
}

}  // namespace cliphoard
