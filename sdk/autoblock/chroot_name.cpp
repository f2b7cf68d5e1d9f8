#include "autoblock_internal.h"

namespace slib::autoblock {

bool chroot_name(std::string_view line, std::string_view &name)
{
    if (line.empty() || line.front() == '#' || line.front() == '\n')
        return false;
    // Only a line feed is cut: a last line without one keeps its last letter.
    if (line.back() == '\n')
        line.remove_suffix(1);
    // A name ends at a NUL, as the FTP server reads it; the rest is not written back.
    name = line.substr(0, line.find('\0'));
    return true;
}

} // namespace slib::autoblock
