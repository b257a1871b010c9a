// Streaming one clip file into the pack through the copy buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

namespace cliphoard {

inline constexpr size_t CopyBufferSize = 1048576;

struct ClipFile {
    std::ifstream stream;
    uint64_t size = 0;
};

// Opens the clip and measures it by seeking to its end. False if either fails.
bool openClip(const std::filesystem::path& path, ClipFile& clip);

enum class CopyResult { Copied, ReadFailed, WriteFailed };

// Copies exactly clip.size bytes from the clip's start.
CopyResult copyClip(ClipFile& clip, std::ostream& pack, std::vector<char>& buffer);

}  // namespace cliphoard
