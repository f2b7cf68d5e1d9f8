/*
 * Resizes with realloc, except that a failure frees the old block and a size of zero returns null
 * with the block untouched.
 */
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/strutil.h>

extern "C" void *SLIBMemRealloc(void *block, int size)
{
    if (size <= 0) {
        if (size < 0)
            SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    void *grown = realloc(block, static_cast<size_t>(size));
    if (!grown) {
        free(block);
        SLIB_ERR(ERR_OUT_OF_MEMORY);
    }
    return grown;
}
