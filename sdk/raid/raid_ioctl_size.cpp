/*
 * Reads an open block device's size in bytes into *out. *out is written only on success, and
 * failures go through md_request_failed like the status request.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include "raid_internal.h"

extern "C" int KIVORaidIoctlSize(int fd, uint64_t *out)
{
    if (!out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t bytes = 0;
    if (KernelBlkGetSize64(fd, &bytes) < 0)
        return slib::raid::md_request_failed("raid status", SLIB_SOURCE, __LINE__);
    *out = bytes;
    return 0;
}
