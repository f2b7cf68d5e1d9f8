/*
 * Appends the section names of file to *names. A missing file leaves the list untouched and
 * returns 0.
 */
#include <unistd.h>

#include <sdk/conf.h>

#include "lvm_internal.h"

extern "C" int LVMVgPathEnum(const char *file, SLIBSTRLIST **names)
{
    if (!file || !names) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // Only ENOENT is treated as an empty file. Any other access failure still goes on to the
    // enumeration.
    if (access(file, F_OK) != 0 && errno == ENOENT)
        return 0;
    if (SLIBFileEnumSection(file, names) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to enum vg path %s, errno=0X%X", file, SLIBErrorGet());
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    return 0;
}
