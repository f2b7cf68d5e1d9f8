/*
 * Copies a user's LM and NT hash texts out of its SMB record under a read lock. Both buffers must
 * be given with size KIVO_SMB_HASH_TEXT_SIZE. The line must split into seven fields, with fields 2
 * and 3 each 32 characters long. The result is that of releasing the lock.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/user.h>

#include "user_internal.h"

namespace {

enum { kSmbFields = 7, kHashDigits = 32 };

bool is_hash_text(std::string_view field)
{
    return field.size() == kHashDigits;
}

} // namespace

extern "C" int KIVOUserGetSmbPasswd(const char *name, char *lm, int lm_size, char *nt, int nt_size)
{
    using namespace slib::accounts::user;
    if (name == nullptr || lm == nullptr || nt == nullptr || lm_size != KIVO_SMB_HASH_TEXT_SIZE ||
        nt_size != KIVO_SMB_HASH_TEXT_SIZE) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string key;
        if (!upper_name(name, key))
            return -1;
        Lock lock;
        ReadDb db = open_for_reading(lock);
        if (!db)
            return -1;
        std::string line;
        if (get_text(db->pPWDSMB, key, line) != 0) {
            if (SLIBErrorGet() == ERR_NOT_FOUND)
                SLIB_ERR(ERR_USER_MISSING);
            return -1;
        }
        const auto fields = split_fields(line, ':');
        // Only the length of a hash field is checked, not its digits.
        if (fields.size() != kSmbFields || !is_hash_text(fields[2]) || !is_hash_text(fields[3])) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        // Each copy writes 32 characters and a terminator at index 32, which is 33 bytes per
        // buffer.
        std::memcpy(lm, fields[2].data(), kHashDigits);
        lm[kHashDigits] = '\0';
        std::memcpy(nt, fields[3].data(), kHashDigits);
        nt[kHashDigits] = '\0';
        db.reset();
        return lock.release();
    });
}
