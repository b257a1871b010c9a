#include "cliphoard_run.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace cliphoard_test {
namespace {

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

const char* commandFromEnvironment() {
    const char* command = std::getenv("CLIPHOARD_CMD");
    return command && *command ? command : nullptr;
}

std::string programCommand() {
    if (const char* command = commandFromEnvironment()) return command;
    return quoted(std::string(PARLANDO_BIN_DIR) + "/cliphoard");
}

std::string accessPrefix(FileAccess access) {
    if (access == FileAccess::Restricted && geteuid() == 0) {
        return "setpriv --bounding-set=-dac_override,-dac_read_search ";
    }
    return "";
}

uint32_t wordAt(const std::string& bytes, size_t offset) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) {
        word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
    }
    return word;
}

}  // namespace

bool windowsProgram() {
    const char* command = commandFromEnvironment();
    return command && std::string_view(command).find(".exe") != std::string_view::npos;
}

std::optional<std::string> restrictedAccessUnavailable() {
    if (!windowsProgram() || geteuid() != 0) return std::nullopt;
    if (prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE) != 1) return std::nullopt;
    return "under Wine the server opens the files; as root it reads every file unless it is started "
           "without that right, as scripts/test-windows.sh does";
}

RunResult runCliphoard(const fs::path& workDir, const std::vector<std::string>& args,
                       FileAccess access) {
    const fs::path outFile = workDir.parent_path() / "stdout.txt";
    std::string command = "cd " + quoted(workDir.string()) + " && " + accessPrefix(access) +
                          programCommand();
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " > " + quoted(outFile.string());
    const int wait = std::system(command.c_str());
    if (wait == -1 || !WIFEXITED(wait)) throw std::runtime_error("could not run " + command);
    RunResult result{(readFile(outFile)), WEXITSTATUS(wait)};
    fs::remove(outFile);
    return result;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "cliphoard-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("could not create " + pattern);
    root_ = pattern;
    fs::create_directory(clips());
    fs::create_directory(work());
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    fs::remove_all(root_, error);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("could not write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("could not read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string clipBytes(uint32_t seed, size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string messagePath(const fs::path& folder, const std::string& fileName) {
    return folder.string() + (windowsProgram() ? "\\" : "/") + fileName;
}

Pack readPack(const fs::path& path) {
    Pack pack;
    pack.bytes = readFile(path);
    pack.count = wordAt(pack.bytes, 0);
    pack.tag = pack.bytes.substr(4, 4);
    for (uint32_t i = 0; i < pack.count; ++i) {
        const size_t at = 8 + 12 * size_t{i};
        pack.entries.push_back({wordAt(pack.bytes, at), wordAt(pack.bytes, at + 4),
                                wordAt(pack.bytes, at + 8)});
    }
    return pack;
}

}  // namespace cliphoard_test
