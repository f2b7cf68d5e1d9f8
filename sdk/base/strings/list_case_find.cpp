/*
 * Finds a string in a list without regard to case. Uses a binary search when the list is sorted
 * without case and a linear scan when it is unsorted. A case-sensitive order gives a parameter
 * error.
 */
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strlist.h>

#include "strlist_block.h"

extern "C" int SLIBSzListCaseFind(const SLIBSTRLIST *list, const char *s)
{
    if (!list || !s) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        switch (slib::strlist::order_of(list->sort)) {
        case SLIB_LIST_SORT_NOCASE: {
            const int found = slib::strlist::search(list, s, SLIB_LIST_SORT_NOCASE);
            // Any negative search result is reported as -1.
            return found >= 0 ? found : -1;
        }
        case SLIB_LIST_UNSORTED:
            return slib::strlist::scan(list, s, SLIB_LIST_SORT_NOCASE);
        default:
            // A case-sensitive order cannot be searched without regard to case.
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
    });
}
