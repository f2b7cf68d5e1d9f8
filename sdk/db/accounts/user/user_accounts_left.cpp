/*
 * Reports how many more accounts the maxaccounts setting allows, counting local and domain users
 * together; a count at or over the limit gives 0.
 */
#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserAccountsLeft(void)
{
    char value[32] = "";
    int max = 0;
    // Without a limit there is no room to count on.
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "maxaccounts", value, sizeof value, 0) <= 0 ||
        !slib::accounts::user::parse_int(value, -1, max) || max < 0) {
        SLIB_ERR(ERR_NOT_FOUND);
        return -1;
    }
    const int used = KIVOUserTotalNum(KIVO_USER_ENUM_LOCAL | KIVO_USER_ENUM_DOMAIN);
    if (used < 0)
        return -1;
    return used < max ? max - used : 0;
}
