#include <cstdlib>

#include <sdk/error.h>
#include <sdk/share.h>

// Reads the record at the store cursor and unpacks its value into a share in *out. The raw key and
// value buffers are freed either way, and the cursor's or unpack's code is returned.
extern "C" int KIVOShareDBCursorGet(KIVOSHAREDB *db, KIVOSHARE **out)
{
    if (db == nullptr || db->pShareDB == nullptr || out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    void *key = nullptr;
    void *value = nullptr;
    int key_len = 0;
    int value_len = 0;
    int rc = KIVOBDbCursorGet(db->pShareDB, 1, &key, &key_len, &value, &value_len);
    if (rc == 0)
        rc = KIVOShareDBUnPack(value, value_len, out);
    std::free(key);
    std::free(value);
    return rc;
}
