/*
 * Packs a struct group into the text record "name:x:gid:members" in a buffer that the caller may
 * pass in and that is grown to fit. It returns the length including the terminating null. The
 * caller's struct is changed: its password becomes "x", and a null member list becomes an empty
 * one. A name that breaks the ':' field is refused, as are members that break ':' or ','. The
 * remaining members are then filtered through KIVOUserGetValidUserList.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/user.h>

#include "group_internal.h"

namespace {

// Members that would add a field, a member or a line to /etc/group.
bool members_break_line(char *const *members)
{
    for (; *members != nullptr; ++members)
        if (slib::accounts::group::breaks_field(*members, ":,"))
            return true;
    return false;
}

std::string valid_members(char **members, bool &ok)
{
    char *buf = nullptr;
    int len = 0;
    ok = KIVOUserGetValidUserList(const_cast<const char **>(members), &buf, &len) == 0;
    slib::Malloced<char> owned(buf);
    if (!ok) {
        SLIB_LOG_AT(LOG_ERR, "KIVOUserGetValidUserList() failed! kivoerr=0x%04X", SLIBErrorGet());
        return {};
    }
    // A successful call that returns no list gives an empty members field.
    return owned ? std::string(owned.get()) : std::string();
}

} // namespace

extern "C" int KIVOGroupDBPackFromUnix(struct group *group, char **buf, int *size)
{
    return SLIB_NO_THROW(-1, [&] {
        if (group == nullptr || buf == nullptr || size == nullptr || (*buf != nullptr && *size <= 0)) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        // Static, since the caller's struct keeps pointing at them after return.
        static char password[] = "x";
        static char *no_members[] = {nullptr};
        group->gr_passwd = password;
        if (group->gr_mem == nullptr)
            group->gr_mem = no_members;
        if (group->gr_name == nullptr || *group->gr_name == '\0' ||
            slib::accounts::group::breaks_field(group->gr_name, ":") || members_break_line(group->gr_mem)) {
            SLIB_ERR(ERR_GROUP_MALFORMED);
            return -1;
        }
        bool ok = false;
        const std::string members = valid_members(group->gr_mem, ok);
        if (!ok)
            return -1;
        const std::string text = std::string(group->gr_name) + ':' + group->gr_passwd + ':' +
                                 std::to_string(static_cast<int>(group->gr_gid)) + ':' + members;
        if (KIVOCheckAndRealloc(reinterpret_cast<void **>(buf), size, static_cast<int>(text.size()) + 1) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOCheckAndRealloc() failed! kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        std::memcpy(*buf, text.c_str(), text.size() + 1);
        return static_cast<int>(text.size()) + 1;
    });
}
