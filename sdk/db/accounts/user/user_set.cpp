/*
 * Sets one user, with its old name or null for a new user, as a batch of one through
 * KIVOUserSetMany.
 */
#include <sdk/error.h>
#include <sdk/user.h>

extern "C" int KIVOUserSet(const char *old_name, KIVOUSER *user)
{
    if (user == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *old_names[] = {old_name};
    KIVOUSER *users[] = {user};
    return KIVOUserSetMany(old_names, users, 1);
}
