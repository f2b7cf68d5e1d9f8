/*
 * Builds a share from the key/value pairs of one smb.conf section. The three user lists are
 * filtered to existing users and groups through the user and group databases. Guest access comes
 * from whichever list grants "@users", or else from the guest ok and writeable values. browseable
 * and the ftp flags come from yes/no values. The result is made by KIVOShareAlloc, so it passes
 * the same checks as any other share and owns copies of its texts.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/share.h>

#include "share_internal.h"

namespace {

// A user list with only the users and groups that exist; "" when it cannot be filtered.
std::string valid_users(const char *names, int index, KIVOGROUPDB *groups, KIVOUSERDB *users)
{
    if (names == nullptr)
        return {};
    char *buf = nullptr;
    int len = 0;
    std::string result;
    // An unfilterable list becomes empty and is logged; the share is still built.
    if (KIVOUserGetValidUserList2(names, &buf, &len, groups, users) == 0 && buf != nullptr)
        result = buf;
    else
        SLIB_LOG_AT(LOG_NOTICE, "KIVOUserGetValidUserList2 error. sz[%d]=[%s]", index, names);
    // buf is freed on both the success and the failure path.
    std::free(buf);
    return result;
}

const char *text_or_null(const char *text)
{
    return text != nullptr ? text : "NULL";
}

// Guest access: a list granting "@users" decides, else the guest and writeable values.
int guest_access(const std::string (&lists)[3], const SLIBSTRHASH *pairs)
{
    // The order matches kListKeys. The deny list is checked first, so "@users" there wins over a
    // write or read grant.
    static constexpr int kByList[3] = {KIVO_SHARE_NO_GUEST, KIVO_SHARE_GUEST_WRITE, KIVO_SHARE_GUEST_READ};
    for (int i = 0; i < 3; ++i) {
        if (slib::share::list_holds(lists[i].c_str(), ",", "@users"))
            return kByList[i];
    }
    const char *guest = SzSLIBSzHashGetValue(pairs, "guest ok");
    const char *writeable = SzSLIBSzHashGetValue(pairs, "writeable");
    const int fType = ShareFTypeGetFromConf(guest, writeable);
    // A result of 0 or below means the values could not be mapped, and read-only guest access is
    // used instead.
    if (fType > 0)
        return fType;
    SLIB_LOG_AT(LOG_ERR, "errno=%d unknown error!! guest ok = %s, writeable = %s", errno, text_or_null(guest),
                text_or_null(writeable));
    return KIVO_SHARE_GUEST_READ;
}

bool is_yes(const SLIBSTRHASH *pairs, const char *key)
{
    const char *value = SzSLIBSzHashGetValue(pairs, key);
    return value != nullptr && std::strcmp(value, "yes") == 0;
}

} // namespace

KIVOSHARE *slib::share::share_from_conf(const char *name, const SLIBSTRHASH *pairs, ListDatabases &databases)
{
    return SLIB_NO_THROW(static_cast<KIVOSHARE *>(nullptr), [&]() -> KIVOSHARE * {
        // Without the databases the lists cannot be filtered, so the whole build fails.
        if (!databases.open())
            return nullptr;
        static constexpr const char *kListKeys[3] = {"invalid users", "write list", "read list"};
        std::string lists[3];
        for (int i = 0; i < 3; ++i)
            lists[i] = valid_users(SzSLIBSzHashGetValue(pairs, kListKeys[i]), i, databases.groups(),
                                   databases.users());
        const char *browseable = SzSLIBSzHashGetValue(pairs, "browseable");
        KIVOSHARE from{};
        // from points into pairs and lists. KIVOShareAlloc copies the texts into its own block, so
        // the result does not depend on them after return.
        from.szName = const_cast<char *>(name);
        from.szComment = const_cast<char *>(SzSLIBSzHashGetValue(pairs, "comment"));
        // A section without "path" leaves szPath null, which check_share rejects.
        from.szPath = const_cast<char *>(SzSLIBSzHashGetValue(pairs, "path"));
        from.szDenyList = lists[0].data();
        from.szRWList = lists[1].data();
        from.szROList = lists[2].data();
        from.fType = guest_access(lists, pairs);
        // Only an explicit "no" hides the share; a missing or other value keeps it browseable.
        from.browseable = browseable != nullptr && std::strcmp(browseable, "no") == 0 ? 0 : 1;
        from.ftpFlags = (is_yes(pairs, "ftp disable list") ? KIVO_SHARE_FTP_NO_LIST : 0) |
                        (is_yes(pairs, "ftp disable modify") ? KIVO_SHARE_FTP_NO_MODIFY : 0) |
                        (is_yes(pairs, "ftp disable download") ? KIVO_SHARE_FTP_NO_DOWNLOAD : 0);
        KIVOSHARE *share = nullptr;
        if (KIVOShareAlloc(&share, &from) != 0)
            return nullptr;
        return share;
    });
}

extern "C" KIVOSHARE *ShareAllocFromConf(const char *name, const SLIBSTRHASH *pairs)
{
    if (name == nullptr || pairs == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // The databases live only for this call and are closed when it returns.
    slib::share::ListDatabases databases;
    return slib::share::share_from_conf(name, pairs, databases);
}
