/*
 * Copies a DBT's bytes into a growable caller buffer.
 */
#include <climits>
#include <cstring>

#include "bdb_handle.h"

int KIVOBDbDbtCopyOut(const DBT *dbt, void **buf, int *buf_len)
{
    if (!dbt || !buf || !buf_len || dbt->size > INT_MAX) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const int length = static_cast<int>(dbt->size);
    // *buf_len is the buffer's room on entry and the copied length on return, so a 16-byte block
    // receiving 4 bytes then reports 4.
    if (KIVOCheckAndRealloc(buf, buf_len, length) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOCheckAndRealloc failed. kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    memcpy(*buf, dbt->data, dbt->size);
    *buf_len = length;
    return 0;
}
