#include <crypt.h>
#include <sys/random.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

constexpr char kSaltAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./";
constexpr size_t kSaltLength = 8;

// A fresh salt from the system's random source: a salt guessed from the clock would let hashes
// of the same password be told apart by the time alone.
bool random_salt(std::string &salt)
{
    unsigned char bytes[kSaltLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return false;
    salt = "$1$";
    for (unsigned char byte : bytes)
        salt += kSaltAlphabet[byte % 64];
    return true;
}

} // namespace

extern "C" char *KIVOUserPasswdHash(const char *password, const char *salt_source)
{
    if (password == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return SLIB_NO_THROW(static_cast<char *>(nullptr), [&]() -> char * {
        std::string salt;
        if (salt_source != nullptr && *salt_source != '\0')
            salt = KIVOUserIsPasswdMD5Encrypt(salt_source) == 1 ? salt_source : std::string("$1$") + salt_source;
        else if (!random_salt(salt)) {
            SLIB_ERR(ERR_SYSTEM);
            return nullptr;
        }
        auto data = std::make_unique<crypt_data>();
        const char *hash = crypt_r(password, salt.c_str(), data.get());
        // A hash is one field of /etc/shadow: a salt that would put a separator into it is refused.
        if (hash == nullptr || hash[0] == '*' || !slib::accounts::user::field_is_safe(hash)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return nullptr;
        }
        char *copy = strdup(hash);
        if (copy == nullptr)
            SLIB_ERR(ERR_OUT_OF_MEMORY);
        return copy;
    });
}
