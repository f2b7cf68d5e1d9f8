/*
 * Maps a failed store call's errno to a library error code; EIO and EINTR always get their own
 * codes.
 */
#include <cerrno>

#include "bdb_handle.h"

namespace slib::db {

int store_error_code(int err, const ErrnoCodes &codes)
{
    switch (err) {
    case EIO:
        return ERR_IO;
    case EINTR:
        return ERR_INTERRUPTED;
    // ENOSPC and EROFS get their own codes only when the caller asks. For example, bdb_delete's
    // EROFS yields ERR_STORE_DELETE.
    case ENOSPC:
        if (codes.no_space)
            return ERR_NO_SPACE;
        break;
    case EROFS:
        if (codes.read_only)
            return ERR_READ_ONLY_FS;
        break;
    default:
        break;
    }
    return codes.otherwise;
}

} // namespace slib::db
