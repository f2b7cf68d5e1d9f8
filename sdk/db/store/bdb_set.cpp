/*
 * Writes a key-value record into a store. For a key beginning with '#', the old record is removed
 * first, so bookkeeping records are never duplicated even with duplicates allowed.
 */
#include <cerrno>

#include "bdb_handle.h"

namespace {

// A bookkeeping record exists once, also where duplicate keys are allowed.
bool drop_special(KIVOBDB *handle, const DBT &key)
{
    if (static_cast<const char *>(key.data)[0] != '#')
        return true;
    // del returns 1 for a missing key, which passes here, so the first write of a bookkeeping key
    // succeeds.
    if (handle->db->del(handle->db, &key, 0) == -1) {
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->del failed.", errno);
        return false;
    }
    return true;
}

} // namespace

extern "C" int KIVOBDbSet(KIVOBDB *handle, const void *key, int key_len, const void *value, int value_len)
{
    if (!handle || !key || key_len <= 0 || !value || value_len <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    DBT k{};
    DBT v{};
    KIVOBDbDbtSet(&k, key, key_len);
    KIVOBDbDbtSet(&v, value, value_len);
    if (!drop_special(handle, k))
        return -1;
    const int rc = handle->db->put(handle->db, &k, &v, 0);
    if (rc == 0)
        return 0;
    // Only -1 carries an errno. A full disk maps to its own code, and a read-only file maps to the
    // write error.
    if (rc == -1) {
        const int err = errno;
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->put failed.", err);
        SLIB_ERR(slib::db::store_error_code(err, {ERR_STORE_WRITE, true}));
    }
    return -1;
}
