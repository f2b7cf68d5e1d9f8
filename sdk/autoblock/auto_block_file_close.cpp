/*
 * Releases a descriptor from KIVOAutoBlockFileOpen: drops its flock, logging a failure, then
 * closes it; negative descriptors are ignored.
 */
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <sdk/autoblock.h>
#include <sdk/error.h>

extern "C" void KIVOAutoBlockFileClose(int fd)
{
    if (fd < 0)
        return;
    if (flock(fd, LOCK_UN) != 0)
        SLIB_LOG_AT(LOG_ERR, "Fail to unlock autoblock file, errno=[%d/%m]", errno);
    close(fd);
}
