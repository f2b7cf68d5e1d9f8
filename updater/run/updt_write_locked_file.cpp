#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr int kLockSleeps = 20;
constexpr useconds_t kLockSleepMicros = 337;

bool TryLock(FILE *file)
{
    return flock(fileno(file), LOCK_EX | LOCK_NB) == 0;
}

// One immediate retry, then a try after each short sleep, giving up at the
// 20th sleep (21 attempts in all): the web interface holds the lock only for
// the time of one read.
bool LockWithRetries(FILE *file)
{
    if (TryLock(file) || TryLock(file)) {
        return true;
    }
    for (int sleeps = 1; sleeps < kLockSleeps; ++sleeps) {
        usleep(kLockSleepMicros);
        if (TryLock(file)) {
            return true;
        }
    }
    usleep(kLockSleepMicros);
    return false;
}

}  // namespace

extern "C" int UPDTWriteLockedFile(const char *path, const char *text, int wait)
{
    if (path == nullptr || text == nullptr) {
        return -1;
    }
    // "r+" keeps the old bytes: each record overwrites the previous one in place.
    slib::File file(fopen(path, "r+"));
    if (!file) {
        file.reset(fopen(path, "w"));
    }
    if (!file) {
        return -1;
    }
    const bool locked = wait == 1 ? LockWithRetries(file.get()) : TryLock(file.get());
    if (!locked) {
        return -2;
    }
    int result = 0;
    if (fputs(text, file.get()) < 0 || fflush(file.get()) != 0) {
        result = -3;
    }
    flock(fileno(file.get()), LOCK_UN);
    if (fclose(file.release()) != 0 && result == 0) {
        result = -3;
    }
    return result;
}
