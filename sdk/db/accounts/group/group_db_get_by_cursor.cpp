/*
 * Returns the next group from the name store's cursor that passes the caller's filter, unpacked
 * into *out. Each record read is unpacked into *out, so a skipped record is overwritten by the
 * next one. Returns 0 on a match, and -1 at the end of the store or on failure.
 */
#include <strings.h>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

bool wanted(const KIVOGROUP *group, int mask, int include_system)
{
    if ((group->type & mask) == 0)
        return false;
    // A system group is a local group with a gid from 0 to KIVO_GID_SYSTEM_MAX, other than "users"
    // in any letter case. It is skipped only when include_system is 0 and the mask asks for local
    // groups.
    const bool system = group->type == KIVO_GROUP_TYPE_LOCAL && group->gid >= 0 &&
                        group->gid <= KIVO_GID_SYSTEM_MAX && strcasecmp(group->szName, "users") != 0;
    return include_system != 0 || (mask & KIVO_GROUP_TYPE_LOCAL) == 0 || !system;
}

} // namespace

extern "C" int KIVOGroupDBGetByCursor(KIVOGROUPDB *db, KIVOGROUP **out, int mask, int include_system)
{
    return SLIB_NO_THROW(-1, [&] {
        if (db == nullptr || db->pGRPName == nullptr || out == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        void *key = nullptr;
        int key_len = 0;
        void *value = nullptr;
        int value_len = 0;
        slib::Malloced<char> owned_key;
        slib::Malloced<char> owned_value;
        for (;;) {
            const int rc = KIVOBDbCursorGet(db->pGRPName, 1, &key, &key_len, &value, &value_len);
            owned_key.release();
            owned_key.reset(static_cast<char *>(key));
            owned_value.release();
            owned_value.reset(static_cast<char *>(value));
            if (rc != 0) {
                // At the end of the store, the end-of-data error is left as it is so the caller
                // can tell it apart; other failures become ERR_GROUP_MISSING.
                if (SLIBErrorGet() != ERR_END_OF_DATA)
                    SLIB_ERR(ERR_GROUP_MISSING);
                return -1;
            }
            const std::string record = slib::accounts::group::key_text(owned_value.get(), value_len);
            if (KIVOGroupDBUnpack(record.c_str(), out) != 0) {
                SLIB_LOG_AT(LOG_ERR, "KIVOGroupDBUnpack failed. kivoerr=0x%04X", SLIBErrorGet());
                return -1;
            }
            if (wanted(*out, mask, include_system))
                return 0;
        }
    });
}
