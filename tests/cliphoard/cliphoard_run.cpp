#include "cliphoard_run.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace cliphoard_test {
namespace {

using testing_media::shellQuoted;

const char* commandFromEnvironment() {
    const char* command = std::getenv("CLIPHOARD_CMD");
    return command && *command ? command : nullptr;
}

std::string programCommand() {
    if (const char* command = commandFromEnvironment()) return command;
    return shellQuoted(std::string(PARLANDO_BIN_DIR) + "/cliphoard");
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
    std::string command = "cd " + shellQuoted(workDir.string()) + " && " + accessPrefix(access) +
                          programCommand();
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    const testing_media::CommandResult run = testing_media::runCommand(command);
    if (run.status < 0) throw std::runtime_error("could not run " + command);
    return RunResult{run.output, run.status};
}

ScratchFolder::ScratchFolder() {
    fs::create_directory(clips());
    fs::create_directory(work());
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
