/*
 * Runs the program through a shell command and returns its status and output. The command comes
 * from DISCSPLICE_CMD when that is set and not empty, otherwise from the built binary. The same
 * variable decides whether programName converts names to code page 1252 or hands them back as they
 * are.
 */
#include "program_run.h"

#include "test_files.h"

#include <iconv.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace disctest {
namespace {

using testing_media::shellQuoted;

const char* commandFromEnvironment() {
    const char* command = std::getenv("DISCSPLICE_CMD");
    return command && *command ? command : nullptr;
}

std::string commandPrefix() {
    // Taken unquoted, so the variable may hold a launcher and its arguments before the program.
    if (const char* command = commandFromEnvironment()) return command;
    return shellQuoted(std::string(PARLANDO_BIN_DIR) + "/discsplice");
}

}  // namespace

RunResult runDiscsplice(const std::vector<std::string>& args, int timeoutSeconds) {
    std::string command = commandPrefix();
    if (timeoutSeconds > 0) command = "timeout -s KILL " + std::to_string(timeoutSeconds) + " " + command;
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    const testing_media::CommandResult run = testing_media::runCommand(command);
    return RunResult{run.status, run.output};
}

bool windowsProgram() {
    const char* command = commandFromEnvironment();
    return command && std::string_view(command).find(".exe") != std::string_view::npos;
}

std::string programName(const std::string& name) {
    if (!windowsProgram()) return name;
    iconv_t convert = iconv_open("CP1252", "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no UTF-8 to CP1252 conversion");
    std::string in = name;
    // Each character takes one byte in code page 1252 and at least one in UTF-8, so this is long
    // enough: é.bin goes from 6 bytes to 5.
    std::string out(name.size(), '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t converted = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(convert);
    if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not in code page 1252: " + name);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace disctest
