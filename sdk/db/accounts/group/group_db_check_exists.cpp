/*
 * Tells whether a name key has a record in the name store: 1 if so, 0 when it is absent, the input
 * is invalid or the read fails.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

extern "C" int KIVOGroupDBCheckExists(KIVOGROUPDB *db, const char *key, int len, char *name_out, int out_size)
{
    return SLIB_NO_THROW(0, [&] {
        if (db == nullptr || key == nullptr || len <= 0) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return 0;
        }
        std::string record;
        if (slib::accounts::group::store_get(db->pGRPName, slib::accounts::group::key_text(key, len), record) != 0)
            return 0;
        if (name_out != nullptr && out_size > 0) {
            // The group name is the record's text before its first colon, copied with truncation:
            // out_size 4 and name "staff" give "sta".
            const std::string name = record.substr(0, record.find(':'));
            const size_t copied = std::min(name.size(), static_cast<size_t>(out_size) - 1);
            std::memcpy(name_out, name.data(), copied);
            name_out[copied] = '\0';
        }
        return 1;
    });
}
