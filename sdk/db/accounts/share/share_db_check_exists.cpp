#include <cstdlib>

#include <sdk/error.h>
#include <sdk/share.h>

// Tells whether a share store holds the given upper-cased key. Any failed read counts as missing,
// giving 0 with ERR_SHARE_MISSING; bad arguments give 0 with ERR_BAD_PARAMETER. The value read is
// discarded.
extern "C" int KIVOShareDBCheckExists(KIVOSHAREDB *db, const char *upper_key, int len)
{
    if (db == nullptr || db->pShareDB == nullptr || upper_key == nullptr || len <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return 0;
    }
    void *value = nullptr;
    int value_len = 0;
    const int rc = KIVOBDbGet(db->pShareDB, upper_key, len, &value, &value_len);
    std::free(value);
    if (rc != 0) {
        SLIB_ERR(ERR_SHARE_MISSING);
        return 0;
    }
    return 1;
}
