/*
 * Sets the direction of the handle's next KIVOBDbCursorGet; out-of-range types are rejected.
 */
#include "bdb_handle.h"

extern "C" int KIVOBDbCursorSetType(KIVOBDB *handle, int type)
{
    if (!handle || type < KIVO_BDB_CURSOR_AT || type > KIVO_BDB_CURSOR_PREV) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    handle->cursor_type = type;
    return 0;
}
