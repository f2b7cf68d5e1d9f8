// The FTP server's chroot list /usr/kivo/etc/ftpchroot.conf.
#include "autoblock_fixture.h"

#include <sdk/strlist.h>

namespace {

using namespace autoblock_test;

constexpr const char *kChroot = "/usr/kivo/etc/ftpchroot.conf";

// The push takes the list's address, so the pointer returned is the one held after the last push.
SLIBSTRLIST *list_of(const std::vector<std::string> &names)
{
    SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
    for (const std::string &name : names)
        SLIBSzListPush(&list, name.c_str());
    return list;
}

std::vector<std::string> items(const SLIBSTRLIST *list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list->count; ++i)
        out.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
    return out;
}

using FtpChroot = AutoBlockTest;

// bob matches the listed Bob whatever the case, so only carol is added; Bob keeps its spelling,
// the comment and blank line are dropped, the mode stays 0600 and the caller's list is left as it
// was.
TEST_F(FtpChroot, AddKeepsOneLinePerNameWhateverTheCaseAndDropsComments)
{
    sb().write(kChroot, "# confined users\nalice\n\nBob\n", 0600);
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"bob", "carol"});
        EXPECT_EQ(KIVOFTPAddChrootUser(list), 0);
        EXPECT_EQ(items(list), (std::vector<std::string>{"bob", "carol"}));
        SLIBSzListFree(list);
    });
    EXPECT_EQ(sb().read(kChroot), "alice\nBob\ncarol\n");
    EXPECT_EQ(sb().mode(kChroot), 0600u);
}

TEST_F(FtpChroot, AddCreatesAMissingList)
{
    // Only the parent directory exists, so the addition must create the file; a domain name with
    // its backslash is written as given, and a null list is refused.
    sb().mkdir("/usr/kivo/etc");
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"alice", "DOMAIN\\dave"});
        EXPECT_EQ(KIVOFTPAddChrootUser(list), 0);
        SLIBSzListFree(list);
        EXPECT_EQ(KIVOFTPAddChrootUser(nullptr), -1);
    });
    EXPECT_EQ(sb().read(kChroot), "alice\nDOMAIN\\dave\n");
}

// Each bad name comes after the valid dave, and the whole call is refused, so not even dave is
// written.
TEST_F(FtpChroot, AddRefusesNamesThatWouldNotReadBackAndWritesNothing)
{
    sb().write(kChroot, "alice\n");
    in_sandbox([] {
        for (const char *name : {"", "#bob", "bob\ncarol", "bob\r", "\ncarol"}) {
            SLIBSTRLIST *list = list_of({"dave", name});
            EXPECT_EQ(KIVOFTPAddChrootUser(list), -1) << name;
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << name;
            SLIBSzListFree(list);
        }
    });
    EXPECT_EQ(sb().read(kChroot), "alice\n");
}

TEST_F(FtpChroot, ANameEndsAtANul)
{
    // Fifteen bytes: bob's line ends at the NUL, so it reads as "bob", matches BOB, and is written
    // back without the text after the NUL.
    sb().write(kChroot, std::string("alice\nbob\0junk\n", 15));
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"BOB"});
        EXPECT_EQ(KIVOFTPAddChrootUser(list), 0);
        SLIBSzListFree(list);
    });
    EXPECT_EQ(sb().read(kChroot), "alice\nbob\n");
}

TEST_F(FtpChroot, ANameListedTwiceIsWrittenBackOnce)
{
    // bob and BOB name the same user, so only the first spelling is written back.
    sb().write(kChroot, "bob\nalice\nBOB\n");
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"carol"});
        EXPECT_EQ(KIVOFTPAddChrootUser(list), 0);
        SLIBSzListFree(list);
    });
    EXPECT_EQ(sb().read(kChroot), "bob\nalice\ncarol\n");
}

TEST_F(FtpChroot, DeleteDropsNamesInAnyCaseAndComments)
{
    sb().write(kChroot, "# confined\nalice\nBob\ncarol");
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"BOB"});
        EXPECT_EQ(KIVOFTPDeleteChrootUser(list), 0);
        SLIBSzListFree(list);
    });
    // A last line without its line feed keeps its last letter.
    EXPECT_EQ(sb().read(kChroot), "alice\ncarol\n");
}

// Deleting from a missing list succeeds and does not create the file.
TEST_F(FtpChroot, DeleteFromAMissingListIsDone)
{
    in_sandbox([] {
        SLIBSTRLIST *list = list_of({"bob"});
        EXPECT_EQ(KIVOFTPDeleteChrootUser(list), 0);
        SLIBSzListFree(list);
    });
    EXPECT_FALSE(sb().exists(kChroot));
}

// The enableduserhome value to write and the names the enumeration must return, in order.
struct EnumCase {
    std::string userHome;
    std::vector<std::string> names;
};

class FtpChrootEnum : public AutoBlockTest, public ::testing::WithParamInterface<EnumCase> {};

// From the file's order the names come back sorted regardless of case, and the domain names with a
// backslash appear only when user homes are enabled; the return value is their count.
TEST_P(FtpChrootEnum, DomainUsersOnlyWithUserHomes)
{
    sb().write(kInfo, "enableduserhome=\"" + GetParam().userHome + "\"\n");
    sb().write(kChroot, "# confined\ncarol\nDOMAIN\\dave\nalice\n\nCORP\\bob\n");
    const std::vector<std::string> wanted = GetParam().names;
    in_sandbox([wanted] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        EXPECT_EQ(KIVOFTPEnumChrootUser(&list), static_cast<int>(wanted.size()));
        EXPECT_EQ(items(list), wanted);
        SLIBSzListFree(list);
    });
}

INSTANTIATE_TEST_SUITE_P(UserHomes, FtpChrootEnum,
                         ::testing::Values(EnumCase{"no", {"alice", "carol"}},
                                           EnumCase{"yes", {"alice", "carol", "CORP\\bob", "DOMAIN\\dave"}}));

TEST_F(FtpChroot, EnumOfAMissingListIsEmpty)
{
    in_sandbox([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        // A missing list yields zero names, not an error, while a null list pointer is refused.
        EXPECT_EQ(KIVOFTPEnumChrootUser(&list), 0);
        SLIBSzListFree(list);
        EXPECT_EQ(KIVOFTPEnumChrootUser(nullptr), -1);
    });
}

} // namespace
