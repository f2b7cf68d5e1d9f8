/*
 * Empties a list in place: no items, all space after the header free, and the text area empty at
 * the block end.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>

extern "C" SLIBSTRLIST *SLIBSzListClear(SLIBSTRLIST *list)
{
    if (!list) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    list->count = 0;
    list->free = list->size - SLIB_LIST_HEADER_SIZE;
    list->strings = list->size;
    return list;
}
