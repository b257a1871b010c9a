/*
 * Runs cliphoard through a shell and turns what it leaves into values the tests can compare. Both
 * ways of running share one command line, which enters the working folder, drops root's file
 * rights where asked and then becomes the program. One waits for the program to end, the other
 * reads a pipe so that it can stop a run that would never end. Packs are decoded here byte by
 * byte, without the program's own code, so an error in its layout cannot cancel itself out.
 */
#include "cliphoard_run.h"

#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace cliphoard_test {
namespace {

using testing_media::shellQuoted;

// A variable that is set but empty counts as not set.
const char* commandFromEnvironment() {
    const char* command = std::getenv("CLIPHOARD_CMD");
    return command && *command ? command : nullptr;
}

std::string programCommand() {
    // The value stays unquoted so that the shell splits it into a program and its arguments. The
    // default below is a single path and is quoted.
    if (const char* command = commandFromEnvironment()) return command;
    return shellQuoted(std::string(PARLANDO_BIN_DIR) + "/cliphoard");
}

std::string accessPrefix(FileAccess access) {
    // Root passes permission checks through these two capabilities, and taking them out of the
    // bounding set keeps the started program from regaining them. Other users are bound by
    // permissions already. The trailing space separates the prefix from the program.
    if (access == FileAccess::Restricted && geteuid() == 0) {
        return "setpriv --bounding-set=-dac_override,-dac_read_search ";
    }
    return "";
}

std::string commandLine(const fs::path& workDir, const std::vector<std::string>& args,
                        FileAccess access) {
    // `&&` keeps the program from running in the wrong folder if `cd` fails. `exec` replaces the
    // shell, so the process id known to `outputBeforeKill` belongs to the started command and not
    // to a shell around it.
    std::string command = "cd " + shellQuoted(workDir.string()) + " && exec " +
                          accessPrefix(access) + programCommand();
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return command;
}

// Appends what the pipe holds; false at its end or once the deadline has passed.
bool readMore(int pipe, std::chrono::steady_clock::time_point until, std::string& output) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{pipe, POLLIN, 0};
    // The time left is tested first because a negative timeout would make `poll` wait without end.
    // Less than a millisecond rounds down to 0 and counts as expired.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(pipe, chunk, sizeof chunk);
    if (got <= 0) return false;
    output.append(chunk, static_cast<size_t>(got));
    return true;
}

uint32_t wordAt(const std::string& bytes, size_t offset) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The step through `unsigned char` prevents sign extension, which would turn a byte 0xFF
        // into 0xFFFFFFFF. The bytes 34 12 00 00 give 0x1234, and `at` throws when the file is too
        // short.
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
    // When the right is already missing from this process's bounding set, nothing needs to be
    // skipped.
    if (prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE) != 1) return std::nullopt;
    return "under Wine the server opens the files; as root it reads every file unless it is started "
           "without that right, as scripts/test-windows.sh does";
}

RunResult runCliphoard(const fs::path& workDir, const std::vector<std::string>& args,
                       FileAccess access) {
    const std::string command = commandLine(workDir, args, access);
    const testing_media::CommandResult run = testing_media::runCommand(command);
    // A negative status means the command did not run. The program's own failures are returned for
    // the test to judge.
    if (run.status < 0) throw std::runtime_error("could not run " + command);
    return RunResult{run.output, run.status};
}

std::string outputBeforeKill(const fs::path& workDir, const std::vector<std::string>& args,
                             const std::string& awaited, std::chrono::seconds deadline) {
    const std::string command = commandLine(workDir, args, FileAccess::Normal);
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("could not run " + command);
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // `_exit` leaves the test process's copied buffers and exit handlers alone if the shell
        // cannot be started.
        _exit(127);
    }
    // While the parent held this end open, the pipe would never report its end.
    close(ends[1]);
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::string output;
    // The whole output is searched each time, since the awaited text may arrive split over several
    // reads.
    while (output.find(awaited) == std::string::npos && readMore(ends[0], until, output)) {
    }
    // The child has not been waited for yet, so its id is still its own even if it has already
    // ended.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ends[0]);
    return output;
}

ScratchFolder::ScratchFolder() {
    fs::create_directory(clips());
    fs::create_directory(work());
}

// Names come in the listing's unspecified order, so a caller that expects several must sort them
// or not depend on the order.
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
        // The unsigned arithmetic wraps by design, so a seed always gives the same bytes. The top
        // byte is used because the low bits of such a generator repeat quickly.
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
        // Entry 0 starts at 8, entry 1 at 20 and entry 2 at 32. A count larger than the file can
        // hold ends in an exception from `wordAt`.
        const size_t at = 8 + 12 * size_t{i};
        pack.entries.push_back({wordAt(pack.bytes, at), wordAt(pack.bytes, at + 4),
                                wordAt(pack.bytes, at + 8)});
    }
    return pack;
}

}  // namespace cliphoard_test
