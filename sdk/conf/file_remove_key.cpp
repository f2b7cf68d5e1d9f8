/*
 * Removes every line whose trimmed key equals key. Returns how many lines were dropped, 0 without
 * a commit when none matched, or -1 on error.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

extern "C" int SLIBFileRemoveKey(const char *path, const char *key)
{
    if (path == nullptr || key == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return with_rewrite(path, [&](Rewrite &rewrite) {
        LineReader reader(rewrite.in());
        std::string_view line;
        int removed = 0;
        while (reader.next(line)) {
            // Comment lines and lines without '=' never match, so they are always kept.
            if (line_has_key(line, key))
                ++removed;
            else if (rewrite.write(line) != 0)
                return -1;
        }
        if (reader.failed()) {
            SLIB_ERR(ERR_WRITE_FAILED);
            return -1;
        }
        if (removed == 0) {
            SLIB_ERR(ERR_NOT_FOUND);
            return 0;
        }
        return rewrite.commit() == 0 ? removed : -1;
    });
}
