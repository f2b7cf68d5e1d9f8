// The group database over its text files: look-ups, changes and the files they write.
#include <unistd.h>

#include "group_fixture.h"

namespace {

using namespace group_test;

TEST_F(GroupTest, GetIgnoresCaseAndKeepsTheStoredSpelling)
{
    in_sandbox([] {
        // Look-ups ignore case, and the record keeps the spelling stored in the file.
        EXPECT_EQ(got("STAFF"), "staff:65536:Alice,bob");
        EXPECT_EQ(got("Staff"), "staff:65536:Alice,bob");
        EXPECT_EQ(got("root"), "root:0:");
        EXPECT_EQ(got("nosuch"), "error 0x1800");
    });
    // The stores are built with mode 0644.
    EXPECT_EQ(sb().mode(kNameStore), 0644u);
}

TEST_F(GroupTest, NewGroupTakesTheNextFreeGidAndRewritesBothFiles)
{
    // The description file gets mode 0640 and group 42 before the change. Both must still hold
    // after the rewrite.
    sb().chmod(kGroupDesc, 0640);
    ASSERT_EQ(chown(sb().host_path(kGroupDesc).c_str(), 0, 42), 0);
    in_sandbox([] {
        // The member list becomes "bob,Alice". The second bob is a duplicate and is dropped. ghost
        // does not exist and is dropped, as is nobody. alice takes the passwd spelling Alice, and
        // the order of first appearance is kept.
        Group team{"team", -1, {"bob", "ghost", "nobody", "alice", "bob"}};
        KIVOGROUP *record = team.record();
        ASSERT_EQ(KIVOGroupSet(nullptr, record), 0);
        // The index line holds 65540, and the search starts after it. 65541 belongs to sales, so
        // team gets 65542.
        EXPECT_EQ(record->gid, 65542);
        EXPECT_EQ(got("team"), "team:65542:bob,Alice");
    });
    // The whole file is written again from the stores. The index line moves to 65542, staff's
    // members are cleaned the same way ("Alice,bob"), and sales keeps its own password field "!".
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65542$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "staff:x:65536:Alice,bob\n"
                                 "sales:!:65541:\n"
                                 "team:x:65542:bob,Alice\n");
    EXPECT_EQ(sb().read(kGroupDesc), kDescText);
    struct stat st {};
    ASSERT_EQ(stat(sb().host_path(kGroupDesc).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 42u);
    EXPECT_EQ(sb().mode(kGroup), 0644u);
    EXPECT_FALSE(sb().exists("/etc/group_tmp"));
    EXPECT_FALSE(sb().exists("/etc/group_desc.tmp"));
}

TEST_F(GroupTest, ANameGivenTwiceInAnotherCaseIsOneGroupWrittenBackOnce)
{
    // An upper-case STAFF follows the file's staff line.
    files.group = kGroupText + "STAFF:x:65537:bob\n";
    write_account_files(sb(), files);
    in_sandbox([] {
        // The later line wins the look-up.
        EXPECT_EQ(got("staff"), "STAFF:65537:bob");
        dump_group_files();
    });
    // The dump writes one line at staff's position, carrying STAFF's spelling, gid and members.
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "STAFF:x:65537:bob\n"
                                 "sales:!:65541:\n");
}

TEST_F(GroupTest, ALineEndsAtANulAsForEveryOtherReader)
{
    // Read whole, the line's gid field would be "65542" and its text "team:x:65542", written
    // back without its member field and lost at the next build.
    files.group = kGroupText + std::string("team:x:65542\0:bob\n", 19);
    write_account_files(sb(), files);
    in_sandbox([] {
        // Cut at the NUL, the line is "team:x:65542", which has no member field. It is not read as
        // a group, and the dump leaves it out.
        EXPECT_EQ(got("team"), "error 0x1800");
        dump_group_files();
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "staff:x:65536:Alice,bob\n"
                                 "sales:!:65541:\n");
}

TEST_F(GroupTest, FreeGidWrapsAtTheEndOfTheRange)
{
    // An index of 95536 makes the search wrap to the start of the range. There 65536 is taken by
    // staff, so team gets 65537, which also becomes the new index.
    sb().write(kGroup, "#$_@GID__INDEX@_$95536$\nstaff:x:65536:\n");
    in_sandbox([] {
        Group team{"team", -1, {}};
        ASSERT_EQ(KIVOGroupSet(nullptr, team.record()), 0);
        EXPECT_EQ(got("team"), "team:65537:");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65537$\nstaff:x:65536:\nteam:x:65537:\n");
}

TEST_F(GroupTest, EveryGidTakenIsReportedAndOneFreedIsFound)
{
    in_sandbox([] {
        KIVOGROUPDB *db = KIVOGroupDBOpen();
        ASSERT_NE(db, nullptr);
        // Every gid in the range is marked taken in the id store. The key length 7 and the value
        // length 2 include the terminating NUL.
        for (int gid = KIVO_GID_FIRST; gid <= KIVO_GID_LAST; ++gid) {
            const std::string key = "0" + std::to_string(gid); // "%06d"
            ASSERT_EQ(KIVOBDbSet(db->pGRPGID, key.c_str(), 7, "X", 2), 0);
        }
        EXPECT_EQ(KIVOGroupGetFreeGid(db), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_NO_FREE_GID);
        // Freeing one key, 70000, makes it the only gid the search can return.
        ASSERT_EQ(KIVOBDbDelete(db->pGRPGID, "070000", 7), 0);
        EXPECT_EQ(KIVOGroupGetFreeGid(db), 70000);
        KIVOGroupDBClose(db);
    });
}

TEST_F(GroupTest, RenameMovesTheDescriptionAndTheReferencesOfShares)
{
    // Both shares name @staff among other entries, and "nobody" appears twice in each list.
    sb().write(kSmbConf, "[global]\n\tworkgroup=\"WORKGROUP\"\n\tsecurity=\"user\"\n"
                         "[docs]\n\tpath=/volume1/docs\n\tguest ok=no\n\twriteable=no\n"
                         "\tinvalid users=nobody,@staff,nobody\n"
                         "\tread list=nobody,Alice,@staff,nobody\n"
                         "[pub]\n\tpath=/volume1/pub\n\tguest ok=no\n\twriteable=no\n"
                         "\twrite list=nobody,bob,@staff,nobody\n");
    in_sandbox([] {
        Group team{"team", 65536, {"bob"}};
        // The group to rename is named in another case than the stored "staff".
        EXPECT_EQ(KIVOGroupSet("STAFF", team.record()), 0);
        EXPECT_EQ(got("staff"), "error 0x1800");
        EXPECT_EQ(got("team"), "team:65536:bob");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "team:x:65536:bob\n"
                                 "sales:!:65541:\n");
    // staff's description moves to team. The colon in sales' description survives the rewrite.
    EXPECT_EQ(sb().read(kGroupDesc), "team:The staff\nsales:Sales: north\n");
    const std::string smb = sb().read(kSmbConf);
    EXPECT_EQ(smb.find("@staff"), std::string::npos) << smb;
    // Only @staff is replaced; the other entries, duplicates included, stay in place.
    for (const char *line : {"\tinvalid users=nobody,@team,nobody\n", "\tread list=nobody,Alice,@team,nobody\n",
                             "\twrite list=nobody,bob,@team,nobody\n"})
        EXPECT_NE(smb.find(line), std::string::npos) << line << smb;
}

// A change expected to be refused: the old name (null for a new group), the record to set and the
// error code expected.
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
            {nullptr, {"team", 65600, {"Alice:0"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"Alice,root"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"Alice\nevil:x:0:"}}, ERR_GROUP_MALFORMED},
            {nullptr, {"team", 65600, {"Alice\r"}}, ERR_GROUP_MALFORMED},
            {"root", {"wheel", 0, {}}, ERR_GROUP_DELETE},
            {"users", {"users", 100, {"Alice"}}, ERR_GROUP_DELETE},
        };
        for (Refusal &c : cases) {
            EXPECT_EQ(KIVOGroupSet(c.old_name, c.group.record()), -1) << c.group.name;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.group.name;
        }
        EXPECT_EQ(got("staff"), "staff:65536:Alice,bob");
        EXPECT_EQ(got("root"), "root:0:");
    });
    // After every refused change both files are unchanged.
    EXPECT_EQ(sb().read(kGroup), kGroupText);
    EXPECT_EQ(sb().read(kGroupDesc), kDescText);
}

TEST_F(GroupTest, SystemGroupMembersChangeInPlace)
{
    in_sandbox([] {
        Group smmsp{"smmsp", 25, {"bob", "alice"}};
        // The system group gid 25 keeps its line and position, and only its members change, with
        // "alice" taking the spelling Alice.
        ASSERT_EQ(KIVOGroupSet("smmsp", smmsp.record()), 0);
        EXPECT_EQ(got("smmsp"), "smmsp:25:bob,Alice");
    });
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:bob,Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "staff:x:65536:Alice,bob\n"
                                 "sales:!:65541:\n");
}

TEST_F(GroupTest, DomainGroupsAreFoundWhenTheApplianceIsAMember)
{
    sb().write(kSmbConf, accounts_test::domain_member_smb_conf());
    // Domain groups are read from their own file once smb.conf makes the appliance a domain
    // member.
    sb().write(KIVO_DOMAIN_GROUP_PATH, "CORP\\Staff:1\nCORP\\domain users:2\n");
    in_sandbox([] {
        // A domain group is found regardless of case, with its stored spelling, gid -1 and no
        // members.
        EXPECT_EQ(got("corp\\staff"), "CORP\\Staff:-1:");
        Group domain{"CORP\\Other", 70000, {}};
        // A domain group cannot be set, and /etc/group stays as it was.
        EXPECT_EQ(KIVOGroupSet(nullptr, domain.record()), -1);
    });
    EXPECT_EQ(sb().read(kGroup), kGroupText);
}

} // namespace
