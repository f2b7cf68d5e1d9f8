/*
 * Removes the last item and returns its text; an empty list fails.
 */
#include <sdk/strlist.h>

extern "C" const char *SLIBSzListPop(SLIBSTRLIST *list)
{
    return SzSLIBSzListRemove(list, list ? static_cast<int>(list->count) - 1 : -1);
}
