// A video file read back with FFmpeg's libavformat and libavcodec, independently of the writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace videotest {

struct VideoContents {
    std::vector<std::string> streams;  // "video h264", "audio aac", ... in stream order
    uint64_t videoPackets = 0;
    uint32_t audioRate = 0;
    std::vector<float> left;  // the decoded audio's first channel
    uint32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> lumaAt;  // the luma planes of the chosen frames, in order
};

// Throws std::runtime_error when the file cannot be read. `frames`: indexes of the frames whose
// luma plane is kept.
VideoContents readVideo(const std::filesystem::path& path, const std::set<uint64_t>& frames = {});

}  // namespace videotest
