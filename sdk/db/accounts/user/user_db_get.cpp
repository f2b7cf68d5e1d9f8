/*
 * Looks up a user by its upper-case key in an already open database, and hands back a KIVOUSER
 * allocated by UserTexts::alloc, or -1 on bad arguments or a failed read.
 */
#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserDBGet(KIVOUSERDB *db, const char *upper_name, KIVOUSER **user)
{
    if (db == nullptr || upper_name == nullptr || user == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        slib::accounts::user::UserTexts texts;
        if (slib::accounts::user::read_user(db, upper_name, texts) != 0)
            return -1;
        return texts.alloc(user);
    });
}
