/*
 * Fetches a key's value from a store into a caller's growable buffer.
 */
#include <cerrno>

#include "bdb_handle.h"

extern "C" int KIVOBDbGet(KIVOBDB *handle, const void *key, int key_len, void **buf, int *buf_len)
{
    if (!handle || !key || key_len <= 0 || !buf || !buf_len) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    DBT k{};
    DBT v{};
    KIVOBDbDbtSet(&k, key, key_len);
    const int rc = handle->db->get(handle->db, &k, &v, 0);
    // get returns 1 for an absent key, which is reported as not found rather than as a read error.
    if (rc == 1) {
        SLIB_ERR(ERR_NOT_FOUND);
        return -1;
    }
    if (rc != 0) {
        const int err = errno;
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->get failed.", err);
        SLIB_ERR(slib::db::store_error_code(err, {ERR_STORE_READ}));
        return -1;
    }
    // The value is copied out because the memory that get returns belongs to the database library.
    return KIVOBDbDbtCopyOut(&v, buf, buf_len);
}
