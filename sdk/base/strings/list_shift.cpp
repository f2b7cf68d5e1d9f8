/*
 * Removes the first item and returns its text; an empty list fails.
 */
#include <sdk/strlist.h>

extern "C" const char *SLIBSzListShift(SLIBSTRLIST *list)
{
    return SzSLIBSzListRemove(list, 0);
}
