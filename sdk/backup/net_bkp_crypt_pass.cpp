/*
 * Hashes a password with crypt_r and the fixed salt into out, as a string of at most size-1
 * characters.
 */
#include <crypt.h>

#include <cstring>
#include <memory>

#include "backup_internal.h"

namespace {

// The salt's first two characters select the traditional DES scheme.
constexpr const char *kSalt = "pemf";

} // namespace

extern "C" int KIVONetBkpCryptPass(const char *password, char *out, int size)
{
    if (password == nullptr || out == nullptr || size < 1) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        // Zeroing out first leaves its last byte as the terminator that strncpy may not write.
        std::memset(out, 0, static_cast<size_t>(size));
        auto data = std::make_unique<crypt_data>();
        const char *hash = crypt_r(password, kSalt, data.get());
        // A result beginning with '*' counts as a failure, like NULL.
        if (hash == nullptr || *hash == '*') {
            SLIB_LOG_AS("KIVONetBkpCryptPass", LOG_ERR, "crypt() failed!!");
            SLIB_ERR(ERR_SYSTEM);
            return -1;
        }
        std::strncpy(out, hash, static_cast<size_t>(size) - 1);
        return 0;
    });
}
