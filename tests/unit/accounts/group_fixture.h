// Sandboxed tests of the group database: /etc/group, /etc/group_desc and the user files behind
// the member check are the scenario's own, and so are the stores under /tmp.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/strlist.h>

#include "sandbox_fixture.h"

namespace group_test {

inline constexpr const char *kGroup = "/etc/group";
inline constexpr const char *kDesc = "/etc/group_desc";
inline constexpr const char *kNameStore = "/tmp/.db.group.name.0959";
inline constexpr const char *kIdStore = "/tmp/.db.group.id.0959";
inline constexpr const char *kDescStore = "/tmp/.db.group.desc.0959";
inline constexpr const char *kSmbConf = "/usr/kivo/etc/smb.conf";

inline const std::string kGroupText = "#$_@GID__INDEX@_$65540$\n"
                                      "root:x:0:\n"
                                      "smmsp:x:25:alice\n"
                                      "users:x:100:\n"
                                      "staff:x:65536:alice,bob\n"
                                      "sales:x:65541:\n";
inline const std::string kDescText = "staff:The staff\n"
                                     "sales:Sales: north\n";

// A group record to set; its members live as long as it does.
struct Group {
    Group(std::string n, int g, std::vector<std::string> m) : name(std::move(n)), gid(g), members(std::move(m)) {}

    std::string name;
    int gid;
    std::vector<std::string> members;

    KIVOGROUP *record()
    {
        pointers.clear();
        for (std::string &member : members)
            pointers.push_back(member.data());
        pointers.push_back(nullptr);
        header = {name.data(), gid, pointers.data(), KIVO_GROUP_TYPE_LOCAL, 0};
        return &header;
    }

private:
    std::vector<char *> pointers;
    KIVOGROUP header{};
};

// The record of a group by name as a line ("name:gid:member,member"), or "error 0xNNNN".
inline std::string got(const char *name)
{
    KIVOGROUP *group = nullptr;
    if (KIVOGroupGet(name, &group) != 0) {
        char code[32];
        std::snprintf(code, sizeof code, "error 0x%04X", SLIBErrorGet());
        return code;
    }
    std::string line = std::string(group->szName) + ":" + std::to_string(group->gid) + ":";
    for (char **member = group->pszMember; *member != nullptr; ++member)
        line += std::string(member == group->pszMember ? "" : ",") + *member;
    std::free(group);
    return line;
}

class GroupTest : public storalis::test::SandboxFixture {
public:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        sb().write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n"
                                  "smmsp:x:25:25::/var/spool:/bin/false\n"
                                  "admin:x:1024:100::/var/services/homes/admin:/bin/sh\n"
                                  "alice:x:1026:100::/var/services/homes/alice:/bin/sh\n"
                                  "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n");
        sb().write("/etc/shadow", "root:*:19000:0:99999:7:::\n"
                                  "smmsp:*:19000:0:99999:7:::\n"
                                  "admin:*:19000:0:99999:7:::\n"
                                  "alice:*:19000:0:99999:7:::\n"
                                  "bob:*:19000:0:99999:7:::\n",
                   0600);
        sb().write("/etc/kivouser.conf", "#$_@UID__INDEX@_$1027$\n"
                                         "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                                         "admin:31:\nalice:0:\nbob:0:\n");
        sb().write("/usr/kivo/etc/private/smbpasswd", "", 0600);
        sb().write("/etc/kivoinfo.conf", "runsamba=\"no\"\n");
        sb().write(kGroup, kGroupText);
        sb().write(kDesc, kDescText);
    }
};

} // namespace group_test
