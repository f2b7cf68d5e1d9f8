/*
 * Unpacks one text group record into a new KIVOGROUP, or returns null on failure.
 */
#include <sdk/group.h>

extern "C" KIVOGROUP *KIVOGroupAlloc(const char *text)
{
    KIVOGROUP *group = nullptr;
    return KIVOGroupDBUnpack(text, &group) == 0 ? group : nullptr;
}
