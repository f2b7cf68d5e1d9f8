#include <cerrno>

#include "bdb_handle.h"

namespace {

unsigned seq_flag(int type)
{
    switch (type) {
    case KIVO_BDB_CURSOR_AT:
        return R_CURSOR;
    case KIVO_BDB_CURSOR_FIRST:
        return R_FIRST;
    case KIVO_BDB_CURSOR_LAST:
        return R_LAST;
    case KIVO_BDB_CURSOR_PREV:
        return R_PREV;
    default:
        return R_NEXT;
    }
}

// After a skipped bookkeeping record the walk goes on in its direction. Reading "at" a key again
// would return the same record for ever, so it goes forward.
int onward(int type)
{
    switch (type) {
    case KIVO_BDB_CURSOR_LAST:
    case KIVO_BDB_CURSOR_PREV:
        return KIVO_BDB_CURSOR_PREV;
    default:
        return KIVO_BDB_CURSOR_NEXT;
    }
}

// One seq in the handle's direction, key and value copied out.
int read_one(KIVOBDB *handle, void **key, int *key_len, void **value, int *value_len)
{
    DBT k{};
    DBT v{};
    if (handle->cursor_type == KIVO_BDB_CURSOR_AT && KIVOBDbDbtSet(&k, *key, *key_len) != 0)
        return -1;
    const int rc = handle->db->seq(handle->db, &k, &v, seq_flag(handle->cursor_type));
    if (rc == 1) {
        SLIB_ERR(ERR_END_OF_DATA);
        return -1;
    }
    if (rc != 0) {
        const int err = errno;
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->seq failed.", err);
        SLIB_ERR(slib::db::store_error_code(err, {ERR_STORE_READ}));
        return -1;
    }
    if (KIVOBDbDbtCopyOut(&k, key, key_len) != 0 || KIVOBDbDbtCopyOut(&v, value, value_len) != 0)
        return -1;
    return 0;
}

} // namespace

extern "C" int KIVOBDbCursorGet(KIVOBDB *handle, int skip_special, void **key, int *key_len, void **value,
                                int *value_len)
{
    if (!handle || !key || !key_len || !value || !value_len) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (;;) {
        if (read_one(handle, key, key_len, value, value_len) != 0)
            return -1;
        if (skip_special != 1 || static_cast<const char *>(*key)[0] != '#')
            return 0;
        handle->cursor_type = onward(handle->cursor_type);
    }
}
