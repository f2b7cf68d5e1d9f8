/*
 * Takes advisory flock locks on the lock-table files named by a request's bits, retrying
 * non-blocking attempts every 50 ms up to a time limit. Each attempt walks the table in order: an
 * entry this process already holds only gains a hold, and a free one is opened and locked. On any
 * shortfall, undo gives back exactly what that attempt took.
 */
#include <fcntl.h>
#include <cerrno>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/lock.h>

#include "lock_table.h"

namespace {

using slib::lock::Entry;

// Taken means every wanted entry is held. Busy means some entry could not be opened or locked
// right now. Refused means a held shared lock would need upgrading. Missing means a lock file or
// its directory is absent.
enum class Attempt { Taken, Busy, Refused, Missing };

FILE *open_lock_file(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE *stream = fdopen(fd, "r");
    if (stream == nullptr)
        close(fd);
    return stream;
}

/* Gives back what one attempt took: counts drop, fresh takes are unlocked. */
void undo(int counted, int opened)
{
    for (Entry &entry : slib::lock::table()) {
        bool unlock_failed = false;
        if (entry.bit & opened)
            slib::lock::release(entry, unlock_failed);
        else if (entry.bit & counted)
            --entry.holds;
    }
}

bool upgrade(const Entry &entry, int operation)
{
    // An entry first taken shared is never upgraded in place. Asking for exclusive while it is
    // held refuses the whole request instead of waiting.
    return (entry.operation & LOCK_SH) != 0 && (operation & LOCK_EX) != 0;
}

Attempt attempt(int wanted, int operation)
{
    int counted = 0;
    int opened = 0;
    for (Entry &entry : slib::lock::table()) {
        if (!(entry.bit & wanted))
            continue;
        if (entry.stream != nullptr) {
            if (upgrade(entry, operation)) {
                undo(counted, opened);
                return Attempt::Refused;
            }
            ++entry.holds;
            counted |= entry.bit;
            continue;
        }
        FILE *stream = open_lock_file(entry.path);
        if (stream == nullptr) {
            // Other open errors do not stop the walk. The entry stays untaken, so the attempt ends
            // Busy and is retried.
            if (errno == ENOENT || errno == ENOTDIR) {
                undo(counted, opened);
                return Attempt::Missing;
            }
            continue;
        }
        /* Never block: the time limit is kept by the retries. */
        if (flock(fileno(stream), operation | LOCK_NB) != 0) {
            std::fclose(stream);
            // Stopping here leaves later entries untaken, so the check below fails and everything
            // this attempt took is undone.
            break;
        }
        entry.stream = stream;
        entry.holds = 1;
        entry.operation = operation;
        opened |= entry.bit;
    }
    if ((counted | opened) == wanted)
        return Attempt::Taken;
    undo(counted, opened);
    return Attempt::Busy;
}

void pause_between_attempts()
{
    struct timespec delay = {0, 50 * 1000 * 1000};
    while (nanosleep(&delay, &delay) != 0) {
    }
}

} // namespace

extern "C" int ErrSLIBFileLock(int request, int seconds)
{
    int wanted = request & ~SLIB_LOCK_OP_MASK;
    int operation = request & SLIB_LOCK_OP_MASK & (LOCK_SH | LOCK_EX | LOCK_NB);
    if (wanted == 0)
        return 0;
    // There are 20 attempts per second, 50 ms apart: seconds 5 gives 100 attempts and 99 pauses,
    // about 5 s. Zero or negative seconds gives a single attempt.
    long long attempts = seconds > 0 ? 20LL * seconds : 1;
    bool checked = false;
    for (long long i = 0; i < attempts; ++i) {
        Attempt result = attempt(wanted, operation);
        // The lock directory and its files are made once, when a lock file is found missing:
        // checking all of them before every take would cost more than the take.
        if (result == Attempt::Missing && !checked) {
            if (SLIBFileLockCheckDir() != 0)
                return -1;
            checked = true;
            result = attempt(wanted, operation);
        }
        if (result == Attempt::Taken)
            return 0;
        if (result == Attempt::Refused)
            break;
        if (i + 1 < attempts)
            pause_between_attempts();
    }
    SLIB_ERR(ERR_LOCK_TIMEOUT);
    SLIB_LOG_AT(LOG_ERR, "failed to lock 0x%X", request);
    return -1;
}
