/*
 * Runs the program in a child process under ptrace and stops it at its system calls to count the
 * ones that write. The child asks to be traced before execv, so the parent first meets it stopped
 * at the start of the new program and can set its options there. The loop then kills at an entry
 * stop, where the kernel has not yet carried out the call.
 */
#include "killed_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace disctest {
namespace {

// The calls that change a file's contents or length.
bool writesFile(unsigned long long call) {
    // Only the call number counts, not the file, so writes to the discarded standard output are
    // counted too.
    switch (call) {
        case SYS_write: case SYS_writev: case SYS_pwrite64: case SYS_pwritev: case SYS_pwritev2:
        case SYS_ftruncate: case SYS_fallocate: case SYS_copy_file_range: case SYS_sendfile:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void startTraced(const std::vector<std::string>& args) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // A traced sanitizer build cannot stop the world for its leak check at the end.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    std::string program = std::string(PARLANDO_BIN_DIR) + "/discsplice";
    std::vector<char*> argv{program.data()};
    // argv points into these strings, so they must not change or move before execv.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. The parent then finds an exit where it expects a stop and
    // throws.
    _exit(127);
}

bool syscallEntry(pid_t pid, unsigned long long& call) {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
    call = info.entry.nr;
    return info.op == PTRACE_SYSCALL_INFO_ENTRY;
}

}  // namespace

KilledRun runKilledBefore(const std::vector<std::string>& args, int killBefore) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) startTraced(args);
    int status = 0;
    waitpid(pid, &status, 0);  // stopped right after exec
    if (!WIFSTOPPED(status) || ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        throw std::runtime_error("cannot trace the program");
    }
    KilledRun run;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        unsigned long long call = 0;
        // A system call stops twice, at entry and at exit, and only the entry counts. The bit 0x80
        // tells these stops from plain SIGTRAP signals.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80) || !syscallEntry(pid, call) || !writesFile(call)) continue;
        if (++run.writeCalls == killBefore) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.killed = true;
            return run;
        }
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace disctest
