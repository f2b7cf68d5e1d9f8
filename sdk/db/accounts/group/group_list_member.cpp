/*
 * Lists a group's members into a string list, allocating the list when the caller passes none. The
 * name "users", in any case, lists every local user instead of reading a group. Other names go
 * through KIVOGroupGet. Their member array is filtered by KIVOUserGetValidUserList, and the
 * comma-separated result is pushed name by name.
 */
#include <strings.h>

#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

int push_members(const KIVOGROUP *group, SLIBSTRLIST **list)
{
    char *buf = nullptr;
    int len = 0;
    const int rc = KIVOUserGetValidUserList(const_cast<const char **>(group->pszMember), &buf, &len);
    // The buffer is owned before rc is checked, so it is freed on both paths.
    slib::Malloced<char> owned(buf);
    if (rc != 0)
        return -1;
    // A null buffer is read as an empty list, and empty names between commas are skipped.
    for (const std::string_view name : slib::accounts::split_fields(owned ? owned.get() : "", ','))
        if (!name.empty() && SLIBSzListPush(list, std::string(name).c_str()) < 0)
            return -1;
    return 0;
}

} // namespace

extern "C" int KIVOGroupListMember(const char *name, SLIBSTRLIST **list)
{
    return SLIB_NO_THROW(-1, [&] {
        if (name == nullptr || list == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        // A list the caller passes in is appended to, not cleared.
        if (*list == nullptr && (*list = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE)) == nullptr) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (strcasecmp(name, "users") == 0)
            return KIVOUserEnum(list, KIVO_USER_ENUM_LOCAL) < 0 ? -1 : 0;
        KIVOGROUP *group = nullptr;
        const int rc = KIVOGroupGet(name, &group);
        slib::Malloced<KIVOGROUP> owned(group);
        if (rc != 0)
            return -1;
        return push_members(owned.get(), list);
    });
}
