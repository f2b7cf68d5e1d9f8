/*
 * Wraps md_number: a negative result is logged with the caller's file and line, sets ERR_MD_PATH,
 * and is returned unchanged.
 */
#include <sdk/error.h>

#include "raid_internal.h"

namespace slib::raid {

int md_number_of(const char *path, const char *file, int line) noexcept
{
    const int md = md_number(path);
    if (md < 0) {
        SLIBLog(LOG_DEBUG, "%s:%d invalide path %s, errno=%m", file, line, path);
        SLIBErrorSet(ERR_MD_PATH, file, line);
    }
    return md;
}

}  // namespace slib::raid
