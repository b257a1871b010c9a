// Test helpers that need nothing of the plug-in: temporary folders, whole files, voice pack
// bytes, and shell commands run with their output caught.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_media {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed again at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Both throw when the file cannot be written or read; writeFile makes the missing folders.
void writeFile(const fs::path& path, const std::string& bytes);
std::string readFile(const fs::path& path);

// Little-endian fields appended to bytes being made.
void appendLe16(std::string& bytes, uint16_t value);
void appendLe32(std::string& bytes, uint32_t value);

// The bytes of a voice pack with the given clips in the given order.
std::string packBytes(const char* tag, const std::vector<std::pair<uint32_t, std::string>>& clips);

// The text as one word for the shell.
std::string shellQuoted(const std::string& text);

struct CommandResult {
    int status;  // the exit status, or -1 when the command did not exit
    std::string output;
};
// Runs the command through the shell; `output` is its standard output.
CommandResult runCommand(const std::string& command);

}  // namespace testing_media
