/*
 * Maps the smb.conf guest ok and writeable values to a share type. Only the exact lower-case texts
 * "yes" and "no" count.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int ShareFTypeGetFromConf(const char *guest_ok, const char *writeable)
{
    if (guest_ok == nullptr || writeable == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const bool guest = std::strcmp(guest_ok, "yes") == 0;
    const bool no_guest = std::strcmp(guest_ok, "no") == 0;
    // yes/yes gives GUEST_WRITE, yes/no gives GUEST_READ and no/no gives NO_GUEST. Any other pair,
    // such as no/yes or "Yes", fails with ERR_SYSTEM.
    if (guest && std::strcmp(writeable, "yes") == 0)
        return KIVO_SHARE_GUEST_WRITE;
    if (std::strcmp(writeable, "no") == 0) {
        if (guest)
            return KIVO_SHARE_GUEST_READ;
        if (no_guest)
            return KIVO_SHARE_NO_GUEST;
    }
    SLIB_ERR(ERR_SYSTEM);
    return -1;
}
