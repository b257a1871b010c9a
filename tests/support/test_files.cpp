/*
 * Gives the tests temporary folders, whole-file access, shell commands and voice pack bytes.
 * Failures to read, write or start a command surface as std::runtime_error, while a command's own
 * failure is left to the caller in its status.
 */
#include "test_files.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testing_media {

TempFolder::TempFolder() {
    std::random_device random;
    // Two random numbers make a clash between test processes unlikely; create_directories would
    // accept an existing folder without complaint.
    path_ = fs::temp_directory_path() / ("parlando-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal is not thrown, which from a destructor would end the
    // program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open shows up here too, since the stream stays in its failed state.
    if (!file) throw std::runtime_error("could not write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("could not read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start: " + command);
    CommandResult result{-1, {}};
    char chunk[8192];
    // Drained to the end before pclose, so the command cannot block on a full pipe.
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, got);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

void appendLe16(std::string& bytes, uint16_t value) {
    bytes.push_back(char(value));
    bytes.push_back(char(value >> 8));
}

void appendLe32(std::string& bytes, uint32_t value) {
    appendLe16(bytes, uint16_t(value));
    appendLe16(bytes, uint16_t(value >> 16));
}

std::string packBytes(const char* tag, const std::vector<std::pair<uint32_t, std::string>>& clips) {
    std::string pack;
    appendLe32(pack, uint32_t(clips.size()));
    std::string tagBytes(tag);
    // Pads or cuts the tag to four bytes: "ogg" gains one zero byte.
    tagBytes.resize(4, '\0');
    pack += tagBytes;
    // Clip data starts after the 8-byte head and 12 bytes per clip: clips of 5 and 7 bytes get
    // offsets 32 and 37.
    auto offset = uint32_t(8 + 12 * clips.size());
    for (const auto& [id, clip] : clips) {
        appendLe32(pack, id);
        appendLe32(pack, offset);
        appendLe32(pack, uint32_t(clip.size()));
        offset += uint32_t(clip.size());
    }
    for (const auto& clip : clips) pack += clip.second;
    return pack;
}

}  // namespace testing_media
