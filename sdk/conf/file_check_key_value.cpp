/*
 * Compares the first value of a key in a file with expected, ignoring case. Returns 1 on a match
 * and absent_result when the key is missing. Returns 0 for a mismatch, a read error or null
 * arguments.
 */
#include <strings.h>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

extern "C" int SLIBFileCheckKeyValue(const char *path, const char *key, const char *expected, int absent_result)
{
    if (path == nullptr || key == nullptr || expected == nullptr)
        return 0;
    int result = SLIB_NO_THROW(-1, [&] {
        std::string value;
        int found = read_key_value(path, key, false, value);
        if (found <= 0)
            return found;
        return strcasecmp(value.c_str(), expected) == 0 ? 1 : 2;
    });
    switch (result) {
    case 0:
        return absent_result;
    case 1:
        return 1;
    default:
        return 0;
    }
}
