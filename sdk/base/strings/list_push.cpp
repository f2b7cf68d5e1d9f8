/*
 * Appends by inserting at the current count, which must fit an int; a sorted list still places the
 * text by search.
 */
#include <climits>

#include <sdk/error.h>
#include <sdk/strlist.h>

extern "C" int SLIBSzListPush(SLIBSTRLIST **pp, const char *s)
{
    if (!pp || !*pp) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if ((*pp)->count >= INT_MAX) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    return SLIBSzListInsert(pp, static_cast<int>((*pp)->count), s);
}
