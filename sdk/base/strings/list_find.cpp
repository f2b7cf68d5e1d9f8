/*
 * Finds a string case-sensitively. Uses a binary search on a case-sorted list and a linear scan on
 * an unsorted one. A case-insensitive order gives a parameter error.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" int SLIBSzListFind(const SLIBSTRLIST *list, const char *s)
{
    if (!list || !s) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    switch (slib::strlist::order_of(list->sort)) {
    case SLIB_LIST_SORT_CASE: {
        const int found = slib::strlist::search(list, s, SLIB_LIST_SORT_CASE);
        // Any negative search result is reported as -1.
        return found >= 0 ? found : -1;
    }
    case SLIB_LIST_UNSORTED:
        return slib::strlist::scan(list, s, SLIB_LIST_SORT_CASE);
    default:
        // A case-insensitive list cannot answer a case-sensitive question.
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
}
