/*
 * Appends the names in the FTP chroot list to the caller's list and returns the list's count.
 * Names holding a backslash are domain users. They are collected in a separate list only when user
 * homes are enabled in the info file, and are skipped otherwise. After a clean read, that list is
 * merged into the caller's. A missing list file returns 0 and leaves the caller's list untouched.
 */
#include <cerrno>
#include <cstring>

#include <sdk/conf.h>

#include "autoblock_internal.h"

using namespace slib::autoblock;

namespace {

constexpr const char *kName = "KIVOFTPEnumChrootUser";

int read_names(FILE *in, SLIBSTRLIST **list, SLIBSTRLIST **domain, bool userHomes)
{
    slib::LineReader reader(in);
    std::string_view line;
    std::string_view name;
    while (reader.next(line)) {
        if (!chroot_name(line, name))
            continue;
        const std::string text(name);
        const bool domainUser = text.find('\\') != std::string::npos;
        if (domainUser && !userHomes)
            continue;
        if (SLIBSzListPush(domainUser ? domain : list, text.c_str()) < 0) {
            SLIBLog(LOG_ERR, "%s(%d) SLIBSzListPush failed!! err=[%d]", kName, __LINE__, SLIBErrorGet());
            return -1;
        }
    }
    if (ferror(in)) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    return 0;
}

int enumerate(SLIBSTRLIST **list)
{
    OwnedList domain(1024);
    if (domain.p == nullptr) {
        SLIBLog(LOG_ERR, "%s (%d) Failed to malloc for list.", kName, __LINE__);
        return -1;
    }
    const bool userHomes = SLIBFileCheckKeyValue(SLIB_KIVOINFO_PATH, "enableduserhome", "yes", 0) == 1;
    const slib::File in(fopen(KIVO_FTP_CHROOT_PATH, "re"));
    if (!in && errno == ENOENT)
        return 0;
    if (!in) {
        SLIBLog(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", kName, __LINE__, strerror(errno));
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // Both lists are set to case-insensitive sorting only for the pushes, and are set back to
    // unsorted afterwards even when reading failed.
    SLIBSzListSortItems(*list, SLIB_LIST_SORT_NOCASE);
    SLIBSzListSortItems(domain.p, SLIB_LIST_SORT_NOCASE);
    int result = read_names(in.get(), list, &domain.p, userHomes);
    SLIBSzListSortItems(*list, SLIB_LIST_UNSORTED);
    SLIBSzListSortItems(domain.p, SLIB_LIST_UNSORTED);
    // The merge runs only after a clean read and only when user homes are enabled, so domain names
    // never reach the caller otherwise.
    if (result == 0 && userHomes && PslSLIBSzListOr(list, domain.p, SLIB_LIST_OR_INTO_FIRST) == nullptr)
        result = -1;
    return result < 0 ? -1 : static_cast<int>((*list)->count);
}

} // namespace

extern "C" int KIVOFTPEnumChrootUser(SLIBSTRLIST **list)
{
    if (list == nullptr || *list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return enumerate(list); });
}
