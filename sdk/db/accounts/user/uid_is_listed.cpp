/*
 * A uid is listed from KIVO_UID_FIRST up, the guest uid only where guests are supported.
 */
#include <sdk/user.h>

#include "user_internal.h"

namespace slib::accounts::user {

bool uid_is_listed(int uid)
{
    if (uid < KIVO_UID_FIRST)
        return false;
    return uid != KIVO_UID_GUEST || KIVOGuestSupported() == 1;
}

} // namespace slib::accounts::user
