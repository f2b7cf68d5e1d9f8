/*
 * Both helpers turn an errno from a failed file call into the library's error code and return -1,
 * so a caller can return their result directly.
 */
#include <cerrno>

#include <sdk/error.h>

#include "accounts_internal.h"

namespace slib::accounts {

int text_file_stat_failed(int err)
{
    switch (err) {
    case EACCES:
        SLIB_ERR(ERR_PERMISSION_DENIED);
        break;
    case ENOMEM:
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        break;
    case ENOENT:
        SLIB_ERR(ERR_NO_DEVICE);
        break;
    default:
        SLIB_ERR(ERR_STAT_FAILED);
        break;
    }
    return -1;
}

int store_rename_failed(int err)
{
    SLIB_ERR(err == EACCES ? ERR_PERMISSION_DENIED : ERR_RENAME_FAILED);
    return -1;
}

} // namespace slib::accounts
