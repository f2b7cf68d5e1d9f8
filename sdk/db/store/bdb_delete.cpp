/*
 * Deletes a key's record from a store and maps failures to library error codes.
 */
#include <cerrno>

#include "bdb_handle.h"

extern "C" int KIVOBDbDelete(KIVOBDB *handle, const void *key, int key_len)
{
    if (!handle || !key || key_len <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    DBT k{};
    KIVOBDbDbtSet(&k, key, key_len);
    const int rc = handle->db->del(handle->db, &k, 0);
    if (rc == 0)
        return 0;
    // del returns 1 when the key is absent, which is reported as not found.
    if (rc == 1) {
        SLIB_ERR(ERR_NOT_FOUND);
        return -1;
    }
    const int err = errno;
    SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->del failed.", err);
    // Out of space gets its own code; a read-only file falls back to the delete error.
    SLIB_ERR(slib::db::store_error_code(err, {ERR_STORE_DELETE, true}));
    return -1;
}
