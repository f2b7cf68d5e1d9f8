/*
 * Builds a KIVOUSER from a UserTexts object's strings and numbers and passes it to KIVOUserAlloc.
 */
#include "user_internal.h"

namespace slib::accounts::user {

int UserTexts::alloc(KIVOUSER **user) const
{
    // from only borrows pointers into this object's strings. The const_cast is needed because the
    // struct's text fields are non-const char *.
    KIVOUSER from{};
    from.szName = const_cast<char *>(name.c_str());
    from.szPassword = const_cast<char *>(password.c_str());
    from.uid = uid;
    from.gid = gid;
    from.szDescription = const_cast<char *>(description.c_str());
    from.szHome = const_cast<char *>(home.c_str());
    from.szShell = const_cast<char *>(shell.c_str());
    from.expire = expire;
    from.noChange = no_change;
    from.szMail = const_cast<char *>(mail.c_str());
    from.privilege = privilege;
    return KIVOUserAlloc(user, &from);
}

} // namespace slib::accounts::user
