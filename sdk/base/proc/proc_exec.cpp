#include <sys/wait.h>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/lock.h>
#include <sdk/proc.h>

extern "C" int SLIBProcExec(const char *path, const char *first, const char *second, const char *third,
                            const char *fourth)
{
    if (path == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    /* The arguments end at the first NULL. */
    const char *given[] = {first, second, third, fourth};
    const char *argv[6] = {path};
    for (int i = 0; i < 4 && given[i] != nullptr; ++i)
        argv[i + 1] = given[i];

    /* A service started here must not run attached to the caller's terminal, pipes or locks. */
    slib::RunOptions options;
    options.quiet = true;
    options.detached = true;
    options.exec_failure_status = 255;
    options.in_child = [] { SLIBFileLockCloseAll(); };
    const slib::RunResult ran = slib::run_program(argv, options);
    if (!ran.exited()) {
        SLIB_ERR(ERR_EXEC_FAILED);
        SLIB_LOG_AT(LOG_ERR, "failed to run %s", path);
        return -1;
    }
    return WEXITSTATUS(ran.status);
}
