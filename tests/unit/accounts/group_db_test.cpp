// The group database over its text files: look-ups, changes and the files they write.
#include "group_fixture.h"

namespace {

using namespace group_test;

TEST_F(GroupTest, GetIgnoresCaseAndKeepsTheStoredSpelling)
{
    in_sandbox([] {
        EXPECT_EQ(got("STAFF"), "staff:65536:alice,bob");
        EXPECT_EQ(got("Staff"), "staff:65536:alice,bob");
        EXPECT_EQ(got("root"), "root:0:");
        EXPECT_EQ(got("nosuch"), "error 0x1800");
    });
    EXPECT_EQ(sb().mode(kNameStore), 0644u);
}

TEST_F(GroupTest, NewGroupTakesTheNextFreeGidAndRewritesBothFiles)
{
    in_sandbox([] {
        Group team{"team", -1, {"bob", "ghost", "nobody", "alice", "bob"}};
        KIVOGROUP *record = team.record();
        ASSERT_EQ(KIVOGroupSet(nullptr, record), 0);
        EXPECT_EQ(record->gid, 65542);
        EXPECT_EQ(got("team"), "team:65542:bob,alice");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65542$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:alice\n"
                                 "users:x:100:\n"
                                 "staff:x:65536:alice,bob\n"
                                 "sales:x:65541:\n"
                                 "team:x:65542:bob,alice\n");
    EXPECT_EQ(sb().read(kDesc), kDescText);
}

TEST_F(GroupTest, FreeGidWrapsAtTheEndOfTheRange)
{
    sb().write(kGroup, "#$_@GID__INDEX@_$95536$\nstaff:x:65536:\n");
    in_sandbox([] {
        Group team{"team", -1, {}};
        ASSERT_EQ(KIVOGroupSet(nullptr, team.record()), 0);
        EXPECT_EQ(got("team"), "team:65537:");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65537$\nstaff:x:65536:\nteam:x:65537:\n");
}

TEST_F(GroupTest, RenameMovesTheDescriptionAndKeepsTheGid)
{
    sb().write(kSmbConf, "[global]\n");
    in_sandbox([] {
        Group team{"team", 65536, {"bob"}};
        EXPECT_EQ(KIVOGroupSet("STAFF", team.record()), 0);
        EXPECT_EQ(got("staff"), "error 0x1800");
        EXPECT_EQ(got("team"), "team:65536:bob");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:alice\n"
                                 "users:x:100:\n"
                                 "team:x:65536:bob\n"
                                 "sales:x:65541:\n");
    EXPECT_EQ(sb().read(kDesc), "team:The staff\nsales:Sales: north\n");
}

struct Refusal {
    const char *old_name;
    Group group;
    int code;
};

TEST_F(GroupTest, RefusedChangesLeaveTheFilesAlone)
{
    in_sandbox([] {
        Refusal cases[] = {
            {nullptr, {"STAFF", 65600, {}}, ERR_GROUP_EXISTS},
            {"sales", {"staff", 65541, {}}, ERR_GROUP_EXISTS},
            {"nosuch", {"nosuch", 65600, {}}, ERR_GROUP_MISSING},
            {nullptr, {"abcdefghijklmnop", 65600, {}}, ERR_GROUP_MALFORMED},
            {nullptr, {"bad!", 65600, {}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"alice:0"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"alice,root"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"alice\nevil:x:0:"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"alice\r"}}, ERR_GROUP_MALFORMED},
            {"root", {"wheel", 0, {}}, ERR_GROUP_DELETE},
            {"users", {"users", 100, {"alice"}}, ERR_GROUP_DELETE},
        };
        for (Refusal &c : cases) {
            EXPECT_EQ(KIVOGroupSet(c.old_name, c.group.record()), -1) << c.group.name;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.group.name;
        }
        EXPECT_EQ(got("staff"), "staff:65536:alice,bob");
        EXPECT_EQ(got("root"), "root:0:");
    });
    EXPECT_EQ(sb().read(kGroup), kGroupText);
    EXPECT_EQ(sb().read(kDesc), kDescText);
}

TEST_F(GroupTest, SystemGroupMembersChangeInPlace)
{
    in_sandbox([] {
        Group smmsp{"smmsp", 25, {"bob", "alice"}};
        ASSERT_EQ(KIVOGroupSet("smmsp", smmsp.record()), 0);
        EXPECT_EQ(got("smmsp"), "smmsp:25:bob,alice");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:bob,alice\n"
                                 "users:x:100:\n"
                                 "staff:x:65536:alice,bob\n"
                                 "sales:x:65541:\n");
}

TEST_F(GroupTest, DomainGroupsAreFoundWhenTheApplianceIsAMember)
{
    sb().write("/etc/kivoinfo.conf", "runsamba=\"yes\"\n");
    sb().write(kSmbConf, "[global]\n\tsecurity = domain\n\tworkgroup = DOM\n");
    sb().write("/usr/kivo/etc/private/domain_group", "DOM\\Staff:1\nDOM\\domain users:2\n");
    in_sandbox([] {
        EXPECT_EQ(got("dom\\staff"), "DOM\\Staff:-1:");
        Group domain{"DOM\\Other", 70000, {}};
        EXPECT_EQ(KIVOGroupSet(nullptr, domain.record()), -1);
    });
    EXPECT_EQ(sb().read(kGroup), kGroupText);
}

} // namespace
