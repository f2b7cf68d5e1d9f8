#include <strings.h>

#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "group_internal.h"

namespace {

int push_members(const KIVOGROUP *group, SLIBSTRLIST **list)
{
    char *buf = nullptr;
    int len = 0;
    const int rc = KIVOUserGetValidUserList(const_cast<const char **>(group->pszMember), &buf, &len);
    slib::Malloced<char> owned(buf);
    if (rc != 0)
        return -1;
    std::string_view rest = owned ? owned.get() : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string name(rest.substr(0, comma));
        if (!name.empty() && SLIBSzListPush(list, name.c_str()) < 0)
            return -1;
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return 0;
}

} // namespace

extern "C" int KIVOGroupListMember(const char *name, SLIBSTRLIST **list)
{
    return SLIB_NO_THROW(-1, [&] {
        if (name == nullptr || list == nullptr || *list == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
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
