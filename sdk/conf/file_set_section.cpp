/*
 * Writes entries as the section, under new_name if given, through SLIBFileModifySection with the
 * write-new flag. Null entries are refused.
 */
#include <sdk/conf.h>
#include <sdk/error.h>

extern "C" int ErrSLIBFileSetSection(const char *path, const char *section, const char *new_name, SLIBSTRHASH *entries,
                                     const char *format)
{
    if (entries == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIBFileModifySection(path, section, new_name, entries, 1, format);
}
