#include "autoblock_internal.h"

extern "C" int KIVOFTPAddChrootUser(const SLIBSTRLIST *list)
{
    if (list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // A name that would be lost, or read as other names, is refused before anything is written.
    for (uint32_t i = 0; i < list->count; ++i) {
        const char *name = SLIBSzListGet(list, static_cast<int>(i));
        if (name == nullptr || !slib::autoblock::chroot_name_fits(name)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    return SLIB_NO_THROW(-1, [&] { return slib::autoblock::rewrite_chroot_list(list, nullptr); });
}
