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

#include "accounts_fixture.h"

namespace group_test {

using accounts_test::kGroup;
using accounts_test::kGroupDesc;
using accounts_test::kSmbConf;
inline constexpr const char *kNameStore = "/tmp/.db.group.name.0959";
inline constexpr const char *kIdStore = "/tmp/.db.group.id.0959";
inline constexpr const char *kDescStore = "/tmp/.db.group.desc.0959";

inline const std::string kGroupText = "#$_@GID__INDEX@_$65540$\n"
                                      "root:x:0:\n"
                                      "smmsp:x:25:Alice\n"
                                      "users:x:100:admin,guest,Alice\n"
                                      "staff:x:65536:alice,ghost,nobody,bob\n"
                                      "sales:!:65541:\n";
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

// Writes /etc/group and /etc/group_desc from the stores, as every change does.
inline void dump_group_files()
{
    KIVOGROUPDB *db = KIVOGroupDBOpen();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(KIVOGroupDBDump(db), 0);
    KIVOGroupDBClose(db);
}

// The accounts fixture's users and bob, and groups with descriptions; staff names a user in
// another case, one who does not exist and "nobody", and sales has a password field of its own.
class GroupTest : public accounts_test::AccountsTest {
public:
    GroupTest()
    {
        files.passwd += "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n";
        files.shadow += "bob:*:10933:0:99999:7:::\n";
        files.group = kGroupText;
        files.group_desc = kDescText;
    }
};

} // namespace group_test
