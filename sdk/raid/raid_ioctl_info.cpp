/*
 * Fetches the md array information of an open md device into the caller's mdu_array_info_t. ENODEV
 * becomes ERR_NO_DEVICE through md_request_failed, and other failures become ERR_SYSTEM.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/raid.h>

#include "raid_internal.h"

#include <cstring>

// The byte copy below relies on both structures having the same size.
static_assert(sizeof(mdu_array_info_t) == sizeof(KernelMdArrayInfo), "md array information is 72 bytes");

extern "C" int KIVORaidIoctlInfo(int fd, mdu_array_info_t *out)
{
    if (!out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KernelMdArrayInfo info{};
    if (KernelMdGetArrayInfo(fd, &info) < 0)
        return slib::raid::md_request_failed("raid status", SLIB_SOURCE, __LINE__);
    std::memcpy(out, &info, sizeof(*out));
    return 0;
}
