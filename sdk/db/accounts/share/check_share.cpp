#include <cstring>
#include <string_view>

#include <sdk/error.h>

#include "share_internal.h"

namespace slib::share {

namespace {

bool has_parent_component(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The path is written unquoted as the last text of its line: a line break would forge lines,
// a final backslash would join the next line to it.
bool path_is_safe(const char *path)
{
    const std::string_view p(path);
    return !p.empty() && p.front() == '/' && !breaks_line(path) && p.back() != '\\' && !has_parent_component(p);
}

} // namespace

int check_share(const KIVOSHARE &share)
{
    if (share.szName == nullptr || share.szPath == nullptr || share.fType < 0 || share.browseable < 0 ||
        share.ftpFlags < 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // A guest access that smb.conf cannot express would stop every later rewrite of it.
    if ((share.fType & (KIVO_SHARE_GUEST_READ | KIVO_SHARE_GUEST_WRITE | KIVO_SHARE_NO_GUEST)) == 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (KIVOShareNameIsValid(share.szName) != 1) {
        SLIB_ERR(ERR_SHARE_NAME_REJECTED);
        return -1;
    }
    if (!path_is_safe(share.szPath)) {
        SLIB_ERR(ERR_INVALID_PATH);
        return -1;
    }
    if (breaks_line(share.szComment) || breaks_line(share.szDenyList) || breaks_line(share.szRWList) ||
        breaks_line(share.szROList)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

} // namespace slib::share
