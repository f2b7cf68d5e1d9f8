/*
 * Stores the deprecated flag as a 4-byte bookkeeping record.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbDeprecatedSet(KIVOBDB *handle, int flag)
{
    return slib::db::set_int(handle, slib::db::deprecated_key, flag);
}
