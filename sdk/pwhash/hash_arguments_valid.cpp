/*
 * Checks the shared arguments of the hash functions: both pointers must be present and the size at
 * least SLIB_SMB_HASH_SIZE. Each failure sets its own error code.
 */
#include <sdk/error.h>
#include <sdk/pwhash.h>

#include "pwhash_internal.h"

namespace slib::pwhash {

bool hash_arguments_valid(const char *password, const unsigned char *out, int size)
{
    if (!password || !out) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return false;
    }
    if (size < SLIB_SMB_HASH_SIZE) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return false;
    }
    return true;
}

} // namespace slib::pwhash
