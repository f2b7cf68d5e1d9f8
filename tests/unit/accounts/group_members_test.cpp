// Members of groups: the check against the users, member lists, the smmsp group, walks of the
// store and the removal of groups that share a gid.
#include <algorithm>

#include "group_fixture.h"

namespace {

using namespace group_test;

// Collects the members KIVOGroupListMember returns for name and sorts them, so expectations name a
// set and not the stored order; rc gets the call's return code. The list starts null and is freed
// even when the call fails, as in the "nosuch" case below, where an empty vector comes back.
std::vector<std::string> members_of(const char *name, int &rc)
{
    SLIBSTRLIST *list = nullptr;
    rc = KIVOGroupListMember(name, &list);
    std::vector<std::string> names = accounts_test::items(list);
    SLIBSzListFree(list);
    // Byte order puts capitals first: "Alice" sorts before "admin" because 'A' is 0x41 and 'a' is
    // 0x61.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(GroupTest, MemberListsHoldKnownUsersInTheirStoredSpelling)
{
    // Group names are looked up without regard to case ("STAFF", "Users"), while members come back
    // spelled as stored; an unknown group gives rc -1, no names and ERR_GROUP_MISSING.
    in_sandbox([] {
        int rc = -1;
        EXPECT_EQ(members_of("STAFF", rc), (std::vector<std::string>{"Alice", "bob"}));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(members_of("Users", rc), (std::vector<std::string>{"Alice", "admin", "bob", "guest"}));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(members_of("nosuch", rc), std::vector<std::string>{});
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_GROUP_MISSING);
    });
}

TEST_F(GroupTest, AGroupReferenceAsMemberIsRefused)
{
    in_sandbox([] {
        Group team{"team", -1, {"Alice", "@staff"}};
        EXPECT_EQ(KIVOGroupSet(nullptr, team.record()), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_MALFORMED);
        EXPECT_EQ(got("team"), "error 0x1800");
    });
    // The group file must still hold its starting text, so the refused call wrote nothing. Then
    // the store is removed and a team line with an @ reference is planted, after which even the
    // lookup of staff, another group, is expected to fail.
    EXPECT_EQ(sb().read(kGroup), kGroupText);
    sb().remove(kNameStore);
    sb().write(kGroup, kGroupText + "team:x:65550:@staff\n");
    in_sandbox([] { EXPECT_EQ(got("staff"), "error 0x0900"); });
}

// One smmsp change: the two names passed in, one of the KIVO_SMMSP_ codes, and the text
// got("smmsp") must give after it.
struct SmmspStep {
    const char *member;
    const char *other;
    int operation;
    const char *result;
};

TEST_F(GroupTest, SmmspMembersAreAddedRenamedAndRemoved)
{
    in_sandbox([] {
        // The steps run in order on one group, each starting from what the previous left: adding
        // bob gives Alice,bob, renaming bob to admin gives Alice,admin, removing Alice leaves
        // admin. An add passes only other; a remove passes only member.
        const SmmspStep steps[] = {
            {nullptr, "bob", KIVO_SMMSP_ADD, "smmsp:25:Alice,bob"},
            {"bob", "admin", KIVO_SMMSP_RENAME, "smmsp:25:Alice,admin"},
            {"Alice", nullptr, KIVO_SMMSP_REMOVE, "smmsp:25:admin"},
        };
        for (const SmmspStep &step : steps) {
            EXPECT_EQ(KIVOSmmspGroupSet(step.member, step.other, step.operation), 0) << step.result;
            EXPECT_EQ(got("smmsp"), step.result);
        }
        // A rename without the old name is refused with ERR_BAD_PARAMETER, and an operation code
        // other than the three above is refused too.
        EXPECT_EQ(KIVOSmmspGroupSet(nullptr, "bob", KIVO_SMMSP_RENAME), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOSmmspGroupSet("bob", "bob", 4), -1);
    });
    // The leading newline makes the search match a whole line of the file, not the tail of
    // another.
    EXPECT_NE(sb().read(kGroup).find("\nsmmsp:x:25:admin\n"), std::string::npos);
}

TEST_F(GroupTest, MissingSmmspIsMadeOnlyWhenAMemberIsAdded)
{
    sb().write(kGroup, "staff:x:65536:\n");
    in_sandbox([] {
        // With no smmsp line, rename and remove still return 0 but leave the group absent; only
        // the add creates it, with gid 25 and bob alone.
        EXPECT_EQ(KIVOSmmspGroupSet("Alice", "alicia", KIVO_SMMSP_RENAME), 0);
        EXPECT_EQ(KIVOSmmspGroupSet("Alice", nullptr, KIVO_SMMSP_REMOVE), 0);
        EXPECT_EQ(got("smmsp"), "error 0x1800");
        EXPECT_EQ(KIVOSmmspGroupSet(nullptr, "bob", KIVO_SMMSP_ADD), 0);
        EXPECT_EQ(got("smmsp"), "smmsp:25:bob");
    });
}

TEST_F(GroupTest, CursorSkipsSystemGroupsButUsersUnlessAskedFor)
{
    in_sandbox([] {
        KIVOGROUPDB *db = KIVOGroupDBOpen();
        ASSERT_NE(db, nullptr);
        for (int include_system : {0, 1}) {
            // Each pass rewinds the cursor; the loop moves it with NEXT after every read and must
            // end on ERR_END_OF_DATA.
            ASSERT_EQ(KIVOBDbCursorSetType(db->pGRPName, KIVO_BDB_CURSOR_FIRST), 0);
            std::vector<std::string> names;
            KIVOGROUP *group = nullptr;
            while (KIVOGroupDBGetByCursor(db, &group, KIVO_GROUP_TYPE_LOCAL, include_system) == 0) {
                names.emplace_back(group->szName);
                KIVOBDbCursorSetType(db->pGRPName, KIVO_BDB_CURSOR_NEXT);
            }
            EXPECT_EQ(SLIBErrorGet(), ERR_END_OF_DATA);
            std::free(group);
            const std::vector<std::string> all = {"root", "sales", "smmsp", "staff", "users"};
            const std::vector<std::string> local = {"sales", "staff", "users"};
            // Without include_system, root and smmsp are left out while users is kept.
            EXPECT_EQ(names, include_system ? all : local);
        }
        KIVOGroupDBClose(db);
    });
}

TEST_F(GroupTest, GroupsSharingAGidKeepTheirLinesWhenOneIsRenamedOrDeleted)
{
    // twin gets gid 65541, the gid sales takes when renamed to north below, so two groups share
    // it.
    sb().write(kGroup, kGroupText + "twin:x:65541:bob\n");
    in_sandbox([] {
        Group renamed{"north", 65541, {}};
        ASSERT_EQ(KIVOGroupSet("sales", renamed.record()), 0);
        KIVOGROUPDB *db = KIVOGroupDBOpen();
        ASSERT_NE(db, nullptr);
        // The name matches regardless of case, and the length counts the NUL: 6 for NORTH's five
        // letters, 5 for ROOT. root cannot be deleted, and a second delete of north reports it
        // missing.
        EXPECT_EQ(KIVOGroupDBDelete(db, "NORTH", 6), 0);
        EXPECT_EQ(KIVOGroupDBDelete(db, "ROOT", 5), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_GROUP_DELETE);
        EXPECT_EQ(KIVOGroupDBDelete(db, "NORTH", 6), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_GROUP_MISSING);
        EXPECT_EQ(KIVOGroupDBDump(db), 0);
        KIVOGroupDBClose(db);
    });
    // north is gone while twin, sharing its gid, keeps its line, and staff's is the only
    // description left.
    EXPECT_EQ(sb().read(kGroup), "#$_@GID__INDEX@_$65540$\n"
                                 "root:x:0:\n"
                                 "smmsp:x:25:Alice\n"
                                 "users:x:100:admin,guest,Alice\n"
                                 "staff:x:65536:Alice,bob\n"
                                 "twin:x:65541:bob\n");
    EXPECT_EQ(sb().read(kGroupDesc), "staff:The staff\n");
}

} // namespace
