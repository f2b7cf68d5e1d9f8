/*
 * Fills a struct group with pointers into the KIVOGROUP itself, so out stays usable only while
 * group does. Every result shares the same static password text "x".
 */
#include <sdk/error.h>
#include <sdk/group.h>

extern "C" int KIVOGroupToUnixGroup(KIVOGROUP *group, struct group *out)
{
    if (group == nullptr || out == nullptr || group->szName == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    static char password[] = "x";
    out->gr_name = group->szName;
    out->gr_passwd = password;
    out->gr_gid = static_cast<gid_t>(group->gid);
    out->gr_mem = group->pszMember;
    return 0;
}
