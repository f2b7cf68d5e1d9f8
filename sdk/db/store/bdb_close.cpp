#include <cerrno>
#include <cstdlib>

#include "bdb_handle.h"

extern "C" int KIVOBDbClose(KIVOBDB *handle)
{
    if (!handle) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    slib::Malloced<KIVOBDB> owned(handle);
    if (owned->db && owned->db->close(owned->db) != 0) {
        const int err = errno;
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, db->close failed.", err);
        // The caller cannot do anything about a failed close: the code is only noted.
        if (const int code = slib::db::store_error_code(err, {0, true, true}))
            SLIB_ERR(code);
    }
    return 0;
}
