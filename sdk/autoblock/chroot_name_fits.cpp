/*
 * A name fits only when chroot_name reads it back unchanged and it holds no CR or LF.
 */
#include "autoblock_internal.h"

namespace slib::autoblock {

bool chroot_name_fits(std::string_view name)
{
    std::string_view read;
    return chroot_name(name, read) && read == name && name.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace slib::autoblock
