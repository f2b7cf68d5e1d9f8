/*
 * Frees a list held in one block; free accepts null.
 */
#include <cstdlib>

#include <sdk/strlist.h>

extern "C" void SLIBSzListFree(SLIBSTRLIST *list)
{
    free(list);
}
