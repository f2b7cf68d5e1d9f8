#include "autoblock_internal.h"

extern "C" int KIVOFTPAddChrootUser(const SLIBSTRLIST *list)
{
    if (list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return slib::autoblock::rewrite_chroot_list(list, nullptr); });
}
