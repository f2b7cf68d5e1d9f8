// The parsers and checks of the network functions that need no kernel: names,
// /proc/net/dev, bonding files, dotted addresses, MTU texts.
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/net.h>

#include <string>
#include <vector>

#include "../../../sdk/net/net_internal.h"
#include "net_temp_dir.h"

namespace {

using namespace slib::net;
using net_test::TempDir;

// Accepts names of one to fifteen characters. It refuses "." and "..", slashes, colons, blanks,
// control characters and an embedded NUL, while a dot inside a name such as "eth0.100" is allowed.
// The four-character string keeps its NUL, so the check sees the whole name.
TEST(ValidIfname, OnlyNamesTheKernelCouldGive)
{
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"eth0", true},       {"bond0", true},        {"eth0.100", true},         {"abcdefghijklmno", true},
        {"abcdefghijklmnop", false}, {"", false},     {".", false},               {"..", false},
        {"../../etc/x", false}, {"eth0/x", false},    {"eth0:1", false},          {"eth 0", false},
        {"eth0\n", false},    {"eth\t0", false},      {std::string("et\0h", 4), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valid_ifname(c.name), c.valid) << '[' << c.name << ']';
}

// The two header lines of /proc/net/dev, which read_interface_names skips.
constexpr const char kHeader[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";

// A name is the text before the colon with leading blanks and tabs removed. This holds even
// without a blank after the colon, as in "eth1:300", and for a last line that has no line feed.
TEST(ReadInterfaceNames, NamesInFileOrder)
{
    TempDir dir;
    std::string file = dir.write("dev", std::string(kHeader) +
                                            "    lo: 100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
                                            "  eth0: 200 2 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n"
                                            "\teth1:300 3 0 0 0 0 0 0 300 3 0 0 0 0 0 0\n"
                                            " bond0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    std::vector<std::string> names;
    ASSERT_EQ(read_interface_names(file.c_str(), names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"lo", "eth0", "eth1", "bond0"}));
}

TEST(ReadInterfaceNames, MalformedAndOverlongLinesNeverBecomeNames)
{
    TempDir dir;
    // The overlong line still yields "eth2" from its start. Its remainder is dropped rather than
    // read as a new line, so "x7" never appears.
    std::string overlong = "  eth2: " + std::string(600, '1') + " x7: 1 2 3\n";
    std::string file = dir.write(
        "dev", std::string(kHeader) + overlong +
                   "no colon on this line\n"
                   "   : empty name\n"
                   "abcdefghijklmnop: 1 2 3\n"      // 16 characters: no interface name
                   "abcdefghijklmno: 1 2 3\n"       // 15 characters
                   "../../etc: 1\n"
                   "eth0 : 1 2\n"
                   "\n" +
                   std::string(2000, 'z') + "\n" + "eth3: 1\n");
    std::vector<std::string> names;
    ASSERT_EQ(read_interface_names(file.c_str(), names), 0);
    // "eth0 :" gives "eth0", so blanks before the colon are trimmed. Lines with no colon, an empty
    // name, sixteen characters or a path give nothing, and the 2000-character line does not
    // swallow "eth3".
    EXPECT_EQ(names, (std::vector<std::string>{"eth2", "abcdefghijklmno", "eth0", "eth3"}));
}

TEST(ReadInterfaceNames, TableHasAFixedCapacityAndHeadersAreSkipped)
{
    TempDir dir;
    std::string text = kHeader;
    for (int i = 0; i < 100; ++i)
        text += "eth" + std::to_string(i) + ": 0 0\n";
    std::string file = dir.write("dev", text);
    std::vector<std::string> names;
    ASSERT_EQ(read_interface_names(file.c_str(), names), 0);
    // Reading stops after kMaxInterfaceNames names, keeping the first ones in file order.
    ASSERT_EQ(names.size(), kMaxInterfaceNames);
    EXPECT_EQ(names.front(), "eth0");
    EXPECT_EQ(names.back(), "eth" + std::to_string(kMaxInterfaceNames - 1));

    // The first two lines are skipped whatever they hold, so a one-line file gives no names. The
    // vector is replaced, not appended to.
    std::string headers_only = dir.write("short", "eth9: not a name, a header\n");
    ASSERT_EQ(read_interface_names(headers_only.c_str(), names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(read_interface_names(dir.path("missing").c_str(), names), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

TEST(ReadFirstLine, WholeLineWithoutItsEnd)
{
    TempDir dir;
    std::string line;
    ASSERT_EQ(read_first_line(dir.write("a", "eth0 eth1\nnext\n").c_str(), line), 0);
    EXPECT_EQ(line, "eth0 eth1");
    // The first line has no length limit.
    ASSERT_EQ(read_first_line(dir.write("b", std::string(5000, 'x')).c_str(), line), 0);
    EXPECT_EQ(line.size(), 5000u);
    // An empty file is a read failure, kept apart from a missing file, which is an open failure.
    EXPECT_EQ(read_first_line(dir.write("c", "").c_str(), line), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_READ_FAILED);
    EXPECT_EQ(read_first_line(dir.path("none").c_str(), line), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

// The driver text must begin with the full name-and-number pair, such as "802.3ad 4". Text after
// the pair is ignored, while "802.3ad" alone or an unsupported mode gives KIVO_BOND_MODE_NONE.
TEST(BondMode, DriverTextPrefixes)
{
    struct Case {
        const char *text;
        int mode;
    } cases[] = {
        {"802.3ad 4", KIVO_BOND_MODE_8023AD},
        {"balance-alb 6", KIVO_BOND_MODE_BALANCE_ALB},
        {"active-backup 1", KIVO_BOND_MODE_ACTIVE_BACKUP},
        {"active-backup 1 extra", KIVO_BOND_MODE_ACTIVE_BACKUP},
        {"balance-rr 0", KIVO_BOND_MODE_NONE},
        {"802.3ad", KIVO_BOND_MODE_NONE},
        {"", KIVO_BOND_MODE_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bond_mode_from_text(c.text), c.mode) << c.text;
    // The option strings come with their double quotes, ready to be a BONDING_OPTS value. Mode 1
    // writes the numeric "mode=4", the other modes use names, and modes 0 and 4 have no options.
    EXPECT_STREQ(bond_opts_of_mode(1), "\"mode=4 use_carrier=0 miimon=100 updelay=100 lacp_rate=fast\"");
    EXPECT_STREQ(bond_opts_of_mode(2), "\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"");
    EXPECT_STREQ(bond_opts_of_mode(3),
                 "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"");
    EXPECT_EQ(bond_opts_of_mode(0), nullptr);
    EXPECT_EQ(bond_opts_of_mode(4), nullptr);
}

// no_partner is 0 only when the first line that starts with "\tPartner Mac Address:" holds a
// nonzero MAC. Blanks and tabs before the value, and a carriage return after it, are skipped. A
// missing file counts as no partner.
TEST(BondNoPartner, FromThePartnerMacLine)
{
    const std::string head = "Bonding Mode: IEEE 802.3ad Dynamic link aggregation\n802.3ad info\n";
    struct Case {
        const char *what;
        std::string text;
        int no_partner;
    } cases[] = {
        {"partner answered", head + "\tPartner Mac Address: 00:11:22:33:44:55\n", 0},
        {"all zeros", head + "\tPartner Mac Address: 00:00:00:00:00:00\n", 1},
        {"empty", head + "\tPartner Mac Address: \n", 1},
        {"blanks before", head + "\tPartner Mac Address:   \t00:11:22:33:44:55\r\n", 0},
        {"no line", head, 1},
        {"not at line start", head + " \tPartner Mac Address: 00:11:22:33:44:55\n", 1},
        {"first line wins", head + "\tPartner Mac Address: 00:00:00:00:00:00\n"
                                   "\tPartner Mac Address: 00:11:22:33:44:55\n", 1},
        {"no final line feed", head + "\tPartner Mac Address: 02:00:00:00:00:01", 0},
    };
    TempDir dir;
    for (const Case &c : cases)
        EXPECT_EQ(bond_no_partner(dir.write("bond0", c.text).c_str()), c.no_partner) << c.what;
    EXPECT_EQ(bond_no_partner(dir.path("missing").c_str()), 1);
}

// The return value counts the leading parts read. A leading 0 means octal (so 010 is 8) and 0x
// means hex. A sign, a leading blank or a value above 32 bits stops the reading. A fifth part
// makes the fourth unreadable, so "10.1.2.3.4" counts 3. Texts of 32 characters or more are
// refused whole, and any count below 4 sets ERR_BAD_IP_ADDRESS.
TEST(SepIP, PartsReadWithBaseDetection)
{
    struct Case {
        const char *text;
        int count;
        unsigned int parts[4];
    } cases[] = {
        {"192.168.1.1", 4, {192, 168, 1, 1}},
        {"010.0.0.1", 4, {8, 0, 0, 1}},
        {"0x0A.0.0.0x1", 4, {10, 0, 0, 1}},
        {"10.1.2", 3, {10, 1, 2, 0}},
        {"10.1.2.", 3, {10, 1, 2, 0}},
        {"10.1.2.3x", 3, {10, 1, 2, 0}},
        {"10.1.2.3.4", 3, {10, 1, 2, 0}},
        {"10", 1, {10, 0, 0, 0}},
        {"", 0, {}},
        {"a.b.c.d", 0, {}},
        {" 1.2.3.4", 0, {}},
        {"-1.2.3.4", 0, {}},
        {"1.+2.3.4", 1, {1, 0, 0, 0}},
        {"4294967297.0.0.1", 0, {}},
        {"1.2.3.0000000000000000000000004", 4, {1, 2, 3, 4}},   // 31 characters: fits the buffer
        {"1.2.3.00000000000000000000000004", 0, {}},           // 32 characters: not an address
    };
    for (const Case &c : cases) {
        unsigned int parts[4] = {};
        EXPECT_EQ(KIVONetSepIP(c.text, parts), c.count) << c.text;
        for (int i = 0; i < c.count && i < 4; ++i)
            EXPECT_EQ(parts[i], c.parts[i]) << c.text << " part " << i;
        if (c.count != 4) {
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_IP_ADDRESS) << c.text;
        }
    }
}

TEST(IsIPAddr, UsableUnicastHostAddresses)
{
    struct Case {
        const char *text;
        int usable;
    } cases[] = {
        {"192.168.1.1", 1}, {"127.0.0.1", 0},   {"0.1.2.3", 0},     {"224.0.0.1", 0},
        {"10.0.0.255", 0},  {"10.1.2", 0},      {"010.0.0.1", 1},   {"223.255.255.254", 1},
        {"1.256.0.1", 0},   {"1.0.256.1", 0},   {"10.0.0.0", 1},    {"", 0},
        {"8.8.8.8 ", 0},    {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KIVONetIsIPAddr(c.text), c.usable) << (c.text ? c.text : "(null)");
}

TEST(ParseMtu, DecimalDigitsOnly)
{
    struct Case {
        const char *text;
        bool ok;
        int mtu;
    } cases[] = {
        {"1500", true, 1500}, {"9000", true, 9000}, {"0", false, 0},      {"", false, 0},
        {"-1", false, 0},     {"15x", false, 0},    {" 1500", false, 0},  {"1500\n", false, 0},
        {"99999999999", false, 0},
    };
    // Only a nonempty run of decimal digits whose value is above zero and fits an int is accepted.
    // Blanks, signs, line feeds and overflow all fail, and the parsed value is checked only on
    // success.
    for (const Case &c : cases) {
        int mtu = 0;
        EXPECT_EQ(parse_mtu(c.text, mtu), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(mtu, c.mtu) << c.text;
        }
    }
}

}  // namespace
