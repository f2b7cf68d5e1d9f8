#include <cstdlib>
#include <string>

#include <sdk/error.h>
#include <sdk/share.h>
#include <sdk/unicode.h>

#include "share_internal.h"

namespace {

int store_key_len(const std::string &key)
{
    return static_cast<int>(key.size()) + 1;
}

} // namespace

extern "C" int KIVOShareDBSet(KIVOSHAREDB *db, const char *old_name, const KIVOSHARE *share)
{
    if (db == nullptr || db->pShareDB == nullptr || share == nullptr || share->szName == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string key;
        if (slib::share::share_key(share->szName, key) != 0)
            return -1;
        // The record is checked and packed before anything stored is touched, so a refused
        // change leaves the old share in place.
        slib::Malloced<KIVOSHARE> copy;
        KIVOSHARE *raw = nullptr;
        const int alloc_rc = KIVOShareAlloc(&raw, share);
        copy.reset(raw);
        if (alloc_rc != 0)
            return -1;
        void *packed_raw = nullptr;
        int packed_len = 0;
        if (KIVOShareDBPack(copy.get(), &packed_raw, &packed_len) != 0)
            return -1;
        slib::Malloced<void> packed(packed_raw);
        std::string old_key;
        if (old_name != nullptr && slib::share::share_key(old_name, old_key) != 0)
            return -1;
        // A new share, or one renamed, must not take the place of another.
        if (old_name == nullptr || old_key != key) {
            if (KIVOShareDBCheckExists(db, key.c_str(), store_key_len(key)) == 1) {
                SLIB_ERR(ERR_SHARE_EXISTS);
                return -1;
            }
        }
        if (old_name != nullptr)
            KIVOShareDBDelete(db, old_name);
        return KIVOBDbSet(db->pShareDB, key.c_str(), store_key_len(key), packed.get(), packed_len);
    });
}
