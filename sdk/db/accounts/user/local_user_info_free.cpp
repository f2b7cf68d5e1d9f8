// Stands in until this part of the databases is built.
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" void KIVOLocalUserInfoFree(KIVOLOCALUSERINFO *list)
{
    (void)list;
}
