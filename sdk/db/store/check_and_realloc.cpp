/*
 * Ensures *buf holds need bytes by allocating or growing it, then records the size in *allocated.
 * need must be positive.
 */
#include <cerrno>
#include <cstdlib>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/strutil.h>

extern "C" int KIVOCheckAndRealloc(void **buf, int *allocated, int need)
{
    if (!buf || !allocated || need <= 0 || *allocated < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*buf) {
        *buf = calloc(1, static_cast<size_t>(need));
        if (!*buf) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            SLIB_LOG_AT(LOG_ERR, "NULL == *ppData, NULL == malloc(%d). errno=%d/%m", need, errno);
            return -1;
        }
    } else if (*allocated == 0) {
        // A buffer given with a recorded size of zero is refused, since its room is unknown.
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    } else if (*allocated >= need) {
        // When the room is enough, *allocated keeps its larger value: 8 stays 8 for a need of 4.
        return 0;
    } else {
        // The old size is kept only for the log line.
        const int had = *allocated;
        *buf = SLIBMemRealloc(*buf, need); // frees the old block on failure
        if (!*buf) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            SLIB_LOG_AT(LOG_ERR, "NULL != *ppData, cbNeed=[%d] > *pcbAlloc=[%d]. errno=%d/%m", need, had,
                        errno);
            return -1;
        }
    }
    *allocated = need;
    return 0;
}
