/*
 * Gives the guest ok and writeable values for a share type, the reverse of ShareFTypeGetFromConf.
 * The outputs point at string literals, which the caller must not free.
 */
#include <sdk/error.h>
#include <sdk/share.h>

extern "C" int ShareFTypeSetToConf(int fType, const char **guest_ok, const char **writeable)
{
    if (guest_ok == nullptr || writeable == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // The bits are tested in this order, so when several are set NO_GUEST wins over GUEST_WRITE,
    // which wins over GUEST_READ.
    if (fType & KIVO_SHARE_NO_GUEST) {
        *guest_ok = "no";
        *writeable = "no";
    } else if (fType & KIVO_SHARE_GUEST_WRITE) {
        *guest_ok = "yes";
        *writeable = "yes";
    } else if (fType & KIVO_SHARE_GUEST_READ) {
        *guest_ok = "yes";
        *writeable = "no";
    } else {
        SLIB_ERR(ERR_SHARE_FILE_TYPE);
        return -1;
    }
    return 0;
}
