/*
 * Rewrites a comma-separated name list with a renames map keyed by each name's upper-cased form.
 * It returns 1 with the new list in *out, a buffer grown through KIVOCheckAndRealloc. It returns 0
 * when nothing was renamed, with *out pointing at the input list itself, and -1 on error.
 */
#include <cstring>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/strhash.h>
#include <sdk/user.h>

#include "user_internal.h"

extern "C" int KIVOUserModifyListConfig(const char *list, char **out, int *out_len, const SLIBSTRHASH *renames)
{
    using namespace slib::accounts::user;
    if (list == nullptr || out == nullptr || out_len == nullptr || renames == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::string joined;
        bool changed = false;
        bool first = true;
        for (std::string_view item : split_fields(list, ',')) {
            std::string name(item);
            std::string key;
            // Empty items and names that upper_name rejects stay as they are: "alice,,bob" with
            // BOB mapped to "robert" gives "alice,,robert".
            const char *renamed = !name.empty() && upper_name(name.c_str(), key)
                                      ? SzSLIBSzHashGetValue(renames, key.c_str())
                                      : nullptr;
            if (renamed != nullptr) {
                name = renamed;
                changed = true;
            }
            if (!first)
                joined += ',';
            joined += name;
            first = false;
        }
        // *out then aliases the caller's list rather than a copy, so it must not be freed.
        if (!changed) {
            *out = const_cast<char *>(list);
            *out_len = static_cast<int>(std::strlen(list) + 1);
            return 0;
        }
        // The existing *out of *out_len bytes is reused or grown to fit the new text with its NUL.
        void *buf = *out;
        if (KIVOCheckAndRealloc(&buf, out_len, static_cast<int>(joined.size() + 1)) != 0) {
            *out = nullptr;
            return -1;
        }
        *out = static_cast<char *>(buf);
        std::memcpy(*out, joined.c_str(), joined.size() + 1);
        return 1;
    });
}
