/*
 * Inserts a string at the front; a sorted list places it by search instead.
 */
#include <sdk/strlist.h>

extern "C" int SLIBSzListUnshift(SLIBSTRLIST **pp, const char *s)
{
    return SLIBSzListInsert(pp, 0, s);
}
