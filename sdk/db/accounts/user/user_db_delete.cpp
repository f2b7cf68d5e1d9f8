/*
 * Deletes a local user from the stores: the uid index entry, then the name, SMB, misc and shadow
 * records keyed by the upper-case name. The uid read from the name record decides protection, and
 * domain users are refused.
 */
#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// Deletes a record that may be absent.
int drop(KIVOBDB *store, const std::string &key, int key_len)
{
    // ERR_NOT_FOUND counts as success, since a user need not have a record in every store.
    if (KIVOBDbDelete(store, key.c_str(), key_len) == 0 || SLIBErrorGet() == ERR_NOT_FOUND)
        return 0;
    return -1;
}

// The admin, and the guest where it is offered, stay.
bool protected_uid(int uid)
{
    // Every uid up to and including KIVO_UID_ADMIN is protected.
    return uid <= KIVO_UID_ADMIN || (uid == KIVO_UID_GUEST && KIVOGuestSupported() == 1);
}

} // namespace

extern "C" int KIVOUserDBDelete(KIVOUSERDB *db, const char *upper_name)
{
    if (db == nullptr || upper_name == nullptr || *upper_name == '\0') {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        const std::string key(upper_name);
        std::string line;
        if (get_text(db->pPWDName, key, line) != 0) {
            if (SLIBErrorGet() == ERR_NOT_FOUND)
                SLIB_ERR(ERR_USER_MISSING);
            return -1;
        }
        const auto fields = split_fields(line, ':');
        int uid = -1;
        if (fields.size() < 3 || !parse_int(fields[2], -1, uid)) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        if (fields[0].find('\\') != std::string_view::npos) {
            SLIB_ERR(ERR_BAD_PARAMETER); // domain users are not ours to delete
            return -1;
        }
        if (protected_uid(uid)) {
            SLIB_ERR(ERR_USER_DELETE);
            return -1;
        }
        const std::string id = uid_key(uid);
        // The length passed counts the key's terminating NUL.
        const int key_len = static_cast<int>(key.size() + 1);
        // Deleting stops at the first store that fails.
        if (drop_uid(*db, id, key) != 0 || drop(db->pPWDName, key, key_len) != 0 ||
            drop(db->pPWDSMB, key, key_len) != 0 || drop(db->pPWDKivoser, key, key_len) != 0 ||
            drop(db->pPWDShadow, key, key_len) != 0)
            return -1;
        return 0;
    });
}
