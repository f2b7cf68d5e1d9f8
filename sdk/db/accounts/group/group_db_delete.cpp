/*
 * Deletes one local group by its key from the id, name and description stores. It refuses domain
 * names, which contain a backslash, and any group whose gid is at most KIVO_GID_SYSTEM_MAX.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

using namespace slib::accounts::group;

extern "C" int KIVOGroupDBDelete(KIVOGROUPDB *db, const char *key_bytes, int len)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || key_bytes == nullptr || len <= 0) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        const std::string key = key_text(key_bytes, len);
        if (key.find('\\') != std::string::npos) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        std::string record;
        if (store_get(db->pGRPName, key, record) != 0) {
            // An absent group is reported as ERR_GROUP_MISSING; other store errors pass through.
            if (SLIBErrorGet() == ERR_NOT_FOUND)
                SLIB_ERR(ERR_GROUP_MISSING);
            return -1;
        }
        slib::Malloced<KIVOGROUP> group;
        KIVOGROUP *unpacked = nullptr;
        const int rc = KIVOGroupDBUnpack(record.c_str(), &unpacked);
        group.reset(unpacked);
        if (rc != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBUnpack failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        if (group->gid <= KIVO_GID_SYSTEM_MAX) {
            // KIVOGroupDBSet reads this error to keep a system group in place when it is changed
            // under its own name.
            SLIB_ERR(ERR_GROUP_DELETE);
            return -1;
        }
        if (store_delete(db->pGRPGID, gid_key(group->gid)) != 0 || store_delete(db->pGRPName, key) != 0 ||
            store_delete(db->pGRPDesc, key) != 0)
            return -1;
        return 0;
    });
}
