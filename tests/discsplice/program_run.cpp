#include "program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace disctest {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string commandPrefix() {
    if (const char* command = std::getenv("DISCSPLICE_CMD"); command && *command) return command;
    return quoted(std::string(PARLANDO_BIN_DIR) + "/discsplice");
}

}  // namespace

RunResult runDiscsplice(const std::vector<std::string>& args) {
    std::string command = commandPrefix();
    for (const std::string& arg : args) command += " " + quoted(arg);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start: " + command);
    RunResult result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t at; (at = result.output.find("\r\n")) != std::string::npos;) result.output.erase(at, 1);
    return result;
}

}  // namespace disctest
