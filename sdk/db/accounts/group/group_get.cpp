/*
 * Looks up one group by name. The name is upper-cased into a store key, the user and group files
 * are read-locked, and the database is opened. The name store's record is then unpacked into a new
 * KIVOGROUP. The handle is closed before the lock is released, and a failed unlock turns even a
 * found group into -1.
 */
#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

using namespace slib::accounts::group;

namespace {

int read_group(KIVOGROUPDB *db, const std::string &key, KIVOGROUP **out)
{
    std::string record;
    // A missing record is reported as ERR_GROUP_MISSING; any other store error keeps the store's
    // own code.
    if (store_get(db->pGRPName, key, record) != 0) {
        if (SLIBErrorGet() == ERR_NOT_FOUND)
            SLIB_ERR(ERR_GROUP_MISSING);
        return -1;
    }
    if (KIVOGroupDBUnpack(record.c_str(), out) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBUnpack failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOGroupGet(const char *name, KIVOGROUP **out)
{
    return SLIB_NO_THROW(-1, [&] {
        if (name == nullptr || out == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        std::string key;
        // The size given is kKeySize - 1, or 128, and the key must be shorter than that, so at
        // most 127 bytes of upper-cased name pass.
        if (!upper_key(name, key, kKeySize - 1)) {
            SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed, str=%s.", name);
            return -1;
        }
        GroupLock lock(kReadLock);
        if (!lock.held())
            return -1;
        GroupDb db(KIVOGroupDBOpen());
        if (!db) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        const int rc = read_group(db.get(), key, out);
        // Closing the handle here puts the stores away before the lock is given up.
        db.reset();
        return lock.release() != 0 ? -1 : rc;
    });
}
