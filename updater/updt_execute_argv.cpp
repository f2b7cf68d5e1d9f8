/*
 * Runs a program from an argument vector by fork, execv and waitpid, and hands the wait status
 * with a space-joined copy of the arguments to UPDTExecStatus for the log and the 0 or -1 result.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "updater.h"
#include "updt_exec_status.h"

namespace {

// Text for the log only: arguments are joined by single spaces without quoting.
std::string JoinArgs(const char *const argv[])
{
    std::string text;
    for (int i = 0; argv[i] != nullptr; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

int ForkExecWait(const char *const argv[])
{
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        // execv takes argv[0] as the path itself, with no search path; on failure the child exits
        // with 127, which UPDTExecStatus reports as a failure, and _exit leaves the parent's stdio
        // buffers unflushed.
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    int status = 0;
    // A wait cut short by a signal is retried.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

// Paths from the command line (working directory, volume) reach the program
// as plain arguments, never through a shell.
extern "C" int UPDTExecuteArgv(const char *const argv[])
{
    if (argv == nullptr || argv[0] == nullptr) {
        return -1;
    }
    try {
        // The join happens before the fork, so an allocation failure is caught before any child
        // starts.
        const std::string command = JoinArgs(argv);
        return UPDTExecStatus(__func__, command.c_str(), ForkExecWait(argv));
    } catch (const std::bad_alloc &) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
}
