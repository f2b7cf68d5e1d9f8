#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/net.h>

#include <cstdio>
#include <cstring>

#include "net_internal.h"

namespace {

constexpr int kKivoinfoLock = static_cast<int>(SLIB_LOCK_KIVOINFO);

/* "<interface>_mtu" in its 12-byte buffer; false when it does not fit whole. */
bool mtu_key(const char *interface, char (&key)[12])
{
    int length = std::snprintf(key, sizeof(key), "%s_mtu", interface);
    return length > 0 && static_cast<size_t>(length) < sizeof(key);
}

}  // namespace

extern "C" int KIVONetConfSetMTUValue(const char *value, const char *interface)
{
    char key[12];
    int mtu = 0;
    // The value and the key go into the settings file: only a number and an
    // interface name whose key fits whole are written.
    if (!value || !interface || !slib::net::valid_ifname(interface) || !slib::net::parse_mtu(value, mtu) ||
        !mtu_key(interface, key)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (ErrSLIBFileLock(kKivoinfoLock | SLIB_LOCK_WRITE, 5) < 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to lock kivoinfo(%X)", __func__, __LINE__, SLIBErrorGet());
        return -1;
    }
    int result = 0;
    if (SLIBFileSetKeyValue(SLIB_KIVOINFO_PATH, key, value, SLIB_KEY_QUOTED_VALUE_FORMAT) < 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to set MTU value(%X)", __func__, __LINE__, SLIBErrorGet());
        result = -1;
    }
    if (SLIBFileUnlock(kKivoinfoLock) < 0) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to unlock kivoinfo(%X)", __func__, __LINE__, SLIBErrorGet());
        return -1;
    }
    return result;
}
