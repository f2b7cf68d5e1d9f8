#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <sdk/conf.h>

#include "lvm_internal.h"

namespace {

// 1 when the file holds the section with at least one entry, 0 when it does
// not (a missing file is created empty), -1 on error.
int SectionPresent(const char *file, const char *section)
{
    vgsmith::HashPtr scratch(SLIBSzHashAlloc(1024));
    if (!scratch) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to PslSLIBSzListAlloc, errno=%d", SLIBErrorGet());
        return -1;
    }
    if (access(file, F_OK) == 0) {
        int entries = vgsmith::WithAddress(scratch, [&](SLIBSTRHASH **pp) { return SLIBFileGetSection(file, section, pp); });
        if (entries < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to get section '%s' from %s, errno=0x%X", section, file, SLIBErrorGet());
            return -1;
        }
        return entries > 0 ? 1 : 0;
    }
    if (errno != ENOENT) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to get %s, errno=%m", file);
        return -1;
    }
    slib::File created(fopen(file, "w+"));
    if (!created) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to fopen %s, errno=%m", file);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int LVMVgInfoFileSet(const char *file, const char *section, SLIBSTRHASH *entries)
{
    if (!file || !section || !entries) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int present = SectionPresent(file, section);
    if (present < 0)
        return -1;
    if (!present) {
        int added = ErrSLIBFileAddSection(file, section, entries, SLIB_SECTION_ENTRY_FORMAT);
        if (added < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to add section '%s' into %s, errno=0x%X", section, file, SLIBErrorGet());
            return -1;
        }
        // An empty section reads as absent, but its header is there: it is replaced below.
        if (added > 0)
            return 0;
    }
    if (ErrSLIBFileSetSection(file, section, section, entries, SLIB_SECTION_ENTRY_FORMAT) < 1) {
        SLIB_LOG_AT(LOG_ERR, "Failed to set section '%s' into %s, errno=0x%X", section, file, SLIBErrorGet());
        return -1;
    }
    return 0;
}
