/*
 * Points the id store's cursor at its end, reads that record and parses its key as the largest
 * gid. An empty store gives gid 0 and success, and every other failure reports code.
 */
#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

int largest_gid(KIVOBDB *id_store, int &gid, int code)
{
    if (KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_LAST) != 0) {
        SLIB_ERR(code);
        return -1;
    }
    CursorRecord last;
    const int rc = last.next(id_store, 1);
    // The cursor type is set back to NEXT whatever the read gave, so later walks start from the
    // beginning.
    KIVOBDbCursorSetType(id_store, KIVO_BDB_CURSOR_NEXT);
    if (rc != 0) {
        if (SLIBErrorGet() == ERR_END_OF_DATA) {
            gid = 0;
            return 0;
        }
        SLIB_ERR(code);
        return -1;
    }
    // A key such as "000042" parses to 42.
    if (!parse_number(last.key(), gid)) {
        SLIB_ERR(code);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts::group
