// The FTP block list of the old releases in /etc/hosts.deny.
#include "autoblock_fixture.h"

#include <sdk/strlist.h>

namespace {

using namespace autoblock_test;

constexpr const char *kHostsDeny = "/etc/hosts.deny";

// Lines of every kind: blocked addresses, comments, host names, loopback, no second field.
const std::string kDeny = "# blocked by the FTP server\n"
                          "ftpd: 10.0.0.7\n"
                          "\n"
                          "ALL:192.168.1.30 : deny\n"
                          "sshd: ftp.example.com\n"
                          "ftpd: 127.0.0.1\n"
                          "#ftpd: 10.0.0.8\n"
                          "in.telnetd\n"
                          "ftpd:\t172.16.0.9  \n";

std::vector<std::string> items(const SLIBSTRLIST *list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list->count; ++i)
        out.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
    return out;
}

using HostsDeny = AutoBlockTest;

TEST_F(HostsDeny, EnumListsTheUsableBlockedAddresses)
{
    sb().write(kHostsDeny, kDeny);
    in_sandbox([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        ASSERT_NE(list, nullptr);
        // Returns the count, with the addresses in file order.
        EXPECT_EQ(ConnSecurityDenyIPEnum(&list), 3);
        EXPECT_EQ(items(list), (std::vector<std::string>{"10.0.0.7", "192.168.1.30", "172.16.0.9"}));
        SLIBSzListFree(list);
        EXPECT_EQ(ConnSecurityDenyIPEnum(nullptr), -1);
    });
}

TEST_F(HostsDeny, MissingFileFailsTheEnum)
{
    in_sandbox([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        EXPECT_EQ(ConnSecurityDenyIPEnum(&list), -1);
        SLIBSzListFree(list);
    });
    // A missing file fails the enumeration and logs the fopen error with its errno text.
    EXPECT_TRUE(logged_around("conn_security_deny_ip_enum.cpp: ConnSecurityDenyIPEnum(",
                              " - fopen(/etc/hosts.deny) failed!! err=[No such file or directory]"))
        << all_messages();
}

TEST_F(HostsDeny, DeleteDropsTheListedAddressesOnly)
{
    sb().write(kHostsDeny, kDeny, 0640);
    in_sandbox([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        SLIBSzListPush(&list, "10.0.0.7");
        SLIBSzListPush(&list, "172.16.0.9");
        SLIBSzListPush(&list, "10.0.0.8");
        EXPECT_EQ(ConnSecurityDenyIPDelete(list), 2);
        SLIBSzListFree(list);
    });
    EXPECT_EQ(sb().read(kHostsDeny), "# blocked by the FTP server\n"
                                     "\n"
                                     "ALL:192.168.1.30 : deny\n"
                                     "sshd: ftp.example.com\n"
                                     "ftpd: 127.0.0.1\n"
                                     "#ftpd: 10.0.0.8\n"
                                     "in.telnetd\n");
    EXPECT_EQ(sb().mode(kHostsDeny), 0640u);
}

// With nothing to remove the file is left byte for byte as it was and no temporary file remains; a
// null list is refused as a bad parameter.
TEST_F(HostsDeny, DeleteOfNothingListedLeavesTheFileAndNoTemporary)
{
    sb().write(kHostsDeny, kDeny);
    in_sandbox([] {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(1024);
        SLIBSzListPush(&list, "10.9.9.9");
        EXPECT_EQ(ConnSecurityDenyIPDelete(list), 0);
        SLIBSzListFree(list);
        EXPECT_EQ(ConnSecurityDenyIPDelete(nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
    EXPECT_EQ(sb().read(kHostsDeny), kDeny);
    EXPECT_FALSE(sb().exists("/etc/hosts.deny.tmp"));
}

} // namespace
