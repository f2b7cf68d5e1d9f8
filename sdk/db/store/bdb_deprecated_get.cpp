/*
 * Returns the stored deprecated flag, or -1 when it cannot be read.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbDeprecatedGet(KIVOBDB *handle)
{
    int flag = 0;
    if (slib::db::get_int(handle, slib::db::deprecated_key, &flag) != 0)
        return -1;
    return flag;
}
