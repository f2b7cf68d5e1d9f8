#include <cstdlib>

#include <sdk/user.h>

// Frees each node of a list from KIVOLocalUserInfoEnum. A node's name is in the node's own block,
// so one free per node releases both; null is an empty list.
extern "C" void KIVOLocalUserInfoFree(KIVOLOCALUSERINFO *list)
{
    while (list != nullptr) {
        KIVOLOCALUSERINFO *next = list->pNext;
        std::free(list);
        list = next;
    }
}
