/*
 * Looks up an upper-case name in the name store. It returns 1 when the user is found, 0 when the
 * user is missing or the stored line has no colon (setting ERR_USER_MISSING or ERR_MALFORMED), and
 * -1 on other errors.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserDBCheckExists(KIVOUSERDB *db, const char *upper_name, int len, char *name_out, int out_size)
{
    if (db == nullptr || upper_name == nullptr || len <= 0 || (name_out != nullptr && out_size <= 0)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string line;
        // The key stops at the first NUL within len bytes.
        const std::string key(upper_name, strnlen(upper_name, static_cast<size_t>(len)));
        if (slib::accounts::user::get_text(db->pPWDName, key, line) != 0) {
            if (SLIBErrorGet() != ERR_NOT_FOUND)
                return -1;
            SLIB_ERR(ERR_USER_MISSING);
            return 0;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            SLIB_ERR(ERR_MALFORMED);
            return 0;
        }
        if (name_out != nullptr) {
            // The name is cut to fit with its NUL; for example, out_size 4 and the name "alice"
            // give "ali".
            const size_t n = colon < static_cast<size_t>(out_size) ? colon : static_cast<size_t>(out_size) - 1;
            std::memcpy(name_out, line.data(), n);
            name_out[n] = '\0';
        }
        return 1;
    });
}
