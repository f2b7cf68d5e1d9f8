/*
 * Copies the value of a key, with its NUL, into buf: the first match, or the last one with
 * SLIB_KEY_LAST. Returns the bytes needed, 0 when the key is missing, and -1 on error.
 */
#include <climits>
#include <cstring>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

extern "C" int SLIBFileGetKeyValue(const char *path, const char *key, char *buf, int size, int flags)
{
    if (path == nullptr || key == nullptr || flags < 0 || size < 0 || (buf == nullptr && size != 0)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string value;
        int found = read_key_value(path, key, (flags & SLIB_KEY_LAST) != 0, value);
        if (found < 0)
            return -1;
        if (found == 0) {
            SLIB_ERR(ERR_NOT_FOUND);
            return 0;
        }
        // The value is kept below INT_MAX so that its length plus the NUL still fits an int.
        if (value.size() >= INT_MAX) {
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        int needed = static_cast<int>(value.size()) + 1;
        // A null buf, allowed only with size 0, is a size query: for the value "abc" it returns 4
        // and copies nothing.
        if (buf == nullptr)
            return needed;
        if (needed > size) {
            SLIB_ERR(ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        std::memcpy(buf, value.c_str(), static_cast<size_t>(needed));
        return needed;
    });
}
