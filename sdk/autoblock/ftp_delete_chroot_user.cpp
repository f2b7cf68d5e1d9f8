/*
 * Removes the given names from the FTP chroot list, matching them without regard to case; a
 * missing list file means there is nothing to remove.
 */
#include <cerrno>
#include <cstring>

#include "autoblock_internal.h"

namespace {

int delete_names(const SLIBSTRLIST *list)
{
    {
        // The probe only tells a missing file (success, nothing written) apart from one that
        // cannot be opened. It is closed before the rewrite opens the file again.
        const slib::File probe(fopen(KIVO_FTP_CHROOT_PATH, "re"));
        if (!probe && errno == ENOENT)
            return 0;
        if (!probe) {
            SLIBLog(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", "KIVOFTPDeleteChrootUser", __LINE__, strerror(errno));
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
    }
    return slib::autoblock::rewrite_chroot_list(nullptr, list);
}

} // namespace

extern "C" int KIVOFTPDeleteChrootUser(const SLIBSTRLIST *list)
{
    if (list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return delete_names(list); });
}
