#include <sdk/share.h>

#include "accounts_internal.h"

extern "C" int KIVOShareNameIsValid(const char *name)
{
    return slib::accounts::name_keeps_rules(name, KIVO_SHARE_NAME_MAX) ? 1 : 0;
}
