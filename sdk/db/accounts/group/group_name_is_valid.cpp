/*
 * Returns 1 when name keeps the account naming rules within KIVO_GROUP_NAME_MAX, and 0 otherwise.
 */
#include <sdk/group.h>

#include "accounts_internal.h"

extern "C" int KIVOGroupNameIsValid(const char *name)
{
    return slib::accounts::name_keeps_rules(name, KIVO_GROUP_NAME_MAX) ? 1 : 0;
}
