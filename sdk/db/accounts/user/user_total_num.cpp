/*
 * Counts the users the mask selects by enumerating them and discarding the list.
 */
#include <sdk/strlist.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserTotalNum(int mask)
{
    SLIBSTRLIST *list = nullptr;
    const int count = KIVOUserEnum(&list, mask);
    SLIBSzListFree(list);
    return count;
}
