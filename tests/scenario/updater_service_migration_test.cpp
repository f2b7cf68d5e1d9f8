// The service and network setting migrations in a whole run: an appliance of an old release
// with every one of them due (FTP port range, code pages, FTP write-only shares, MTU keys,
// bonding mode, the FTP block list) is updated by the real updater.
#include <arpa/inet.h>

#include <cstring>
#include <ctime>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

// Appliance files that the migration steps read or rewrite; kScripts is a directory prefix, and
// the file name must be appended to it.
constexpr const char *kInfo = "/etc/kivoinfo.conf";
constexpr const char *kSmbConf = "/usr/kivo/etc/smb.conf";
constexpr const char *kHostsDeny = "/etc/hosts.deny";
constexpr const char *kAutoBlock = "/etc/kivoIPs.deny";
constexpr const char *kScripts = "/etc/sysconfig/network-scripts/";

// One entry of the automatic block list: a time in seconds, which is compared with time(nullptr)
// below, and a dotted IPv4 address.
struct Blocked {
    uint32_t at;
    std::string address;
};

// Splits the block-list file into 8-byte records: bytes 0 to 3 hold the time, least significant
// byte first, and bytes 4 to 7 hold the address in network order. A trailing piece shorter than 8
// bytes is ignored, and an empty file gives an empty list.
std::vector<Blocked> blocked(const std::string &bytes)
{
    std::vector<Blocked> out;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        uint32_t time = 0;
        // Reading from byte 3 down to byte 0 rebuilds a little-endian value: bytes 04 03 02 01
        // give 0x01020304.
        for (int i = 3; i >= 0; --i) {
            time = time << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        }
        in_addr address{};
        std::memcpy(&address.s_addr, bytes.data() + at + 4, 4);
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address, text, sizeof(text));
        out.push_back({time, text});
    }
    return out;
}

// Builds one block-list record, the inverse of blocked(): the time little-endian in bytes 0 to 3,
// then the address as inet_pton stores it.
std::string record(uint32_t at, const char *address)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(at >> (8 * i));
    }
    in_addr raw{};
    inet_pton(AF_INET, address, &raw);
    bytes.replace(4, 4, reinterpret_cast<const char *>(&raw.s_addr), 4);
    return bytes;
}

// In kSmbAfter, the share set to ftp write only=yes gets three ftp disable keys where that key
// stood, and the share set to no loses the key altogether; every other line is kept.
const std::string kSmbBefore = "[global]\n\tworkgroup=\"WORKGROUP\"\n"
                               "[drop]\n\tpath=/volume1/drop\n\tftp write only=yes\n\tbrowseable=yes\n"
                               "[public]\n\tpath=/volume1/public\n\tftp write only = no\n";
const std::string kSmbAfter = "[global]\n\tworkgroup=\"WORKGROUP\"\n"
                              "[drop]\n\tpath=/volume1/drop\n\tftp disable list=yes\n\tftp disable modify=yes\n"
                              "\tftp disable download=yes\n\tbrowseable=yes\n"
                              "[public]\n\tpath=/volume1/public\n";

// The ftpd and ALL entries are expected to leave this file for the block list, while the sshd
// entry and the comment stay.
const std::string kHostsDenyBefore = "# FTP block list\n"
                                     "ftpd: 192.168.1.30\n"
                                     "sshd: trusted.example.com\n"
                                     "ALL: 10.0.0.7\n"
                                     "ftpd: 172.16.0.9\n";

// Port file body shared by eth0 and eth1; in the expected form afterwards, SLAVE comes before
// MASTER and USERCTL comes last.
const std::string kEthBonded = "BOOTPROTO=none\nONBOOT=yes\nUSERCTL=no\nMASTER=bond0\nSLAVE=yes\n";

class UpdaterServiceMigration : public UpdaterScenario {
public:
    // Every service and network step due: an old build, bond0 over all ports in adaptive load
    // balancing without bond0_mtu, and each setting in its old form.
    void old_appliance()
    {
        appliance.release.buildnumber = "300";
        package.release.buildnumber = "950";
        // MTUValue, codepage_apple and ftpipautodeny are keys that are expected to disappear, and
        // ftphighport 55899 is expected to come back as 55663.
        appliance.info = {{"eth0_mtu", "1500"},     {"defaultfs", "ext3"},
                          {"MTUValue", "9000"},     {"ftplowport", "55536"},
                          {"ftphighport", "55899"}, {"codepage", "932"},
                          {"codepage_mediaservice", "1252"}, {"codepage_apple", "10000"},
                          {"ftpipautodeny", "yes"}};
        // The interface states reach the flash fake through state_extra, so they are pushed before
        // build().
        flash.state_extra.push_back("net bond0 flags=up,broadcast,running,master,multicast mtu=1500 addr=10.0.0.2 "
                                    "netmask=255.255.255.0");
        flash.state_extra.push_back("net eth0 flags=up,broadcast,running,slave,multicast mtu=1500");
        flash.state_extra.push_back("net eth1 flags=up,broadcast,running,slave,multicast mtu=1500");
        build();
        sb().write("/proc/net/dev", kNetDev);
        sb().write("/sys/class/net/bond0/bonding/slaves", "eth0 eth1\n");
        sb().write("/sys/class/net/bond0/bonding/mode", "balance-alb 6\n");
        sb().write(std::string(kScripts) + "ifcfg-bond0",
                   "DEVICE=bond0\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.255.255.0\nONBOOT=yes\n"
                   "USERCTL=no\nBONDING_OPTS=\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"\n");
        sb().write(std::string(kScripts) + "ifcfg-eth0", "DEVICE=eth0\n" + kEthBonded);
        sb().write(std::string(kScripts) + "ifcfg-eth1", "DEVICE=eth1\n" + kEthBonded);
        sb().fake_tool("/etc/rc.network");
        // pidof answers 412, which is the process that the test later expects to receive kill
        // -HUP.
        sb().fake_tool("/bin/pidof", tool_answer("412\n"));
        sb().fake_tool("/bin/kill");
        sb().write(kSmbConf, kSmbBefore);
        sb().write(kHostsDeny, kHostsDenyBefore);
        // An entry blocked an hour before the run, so that it can be told apart from the entries
        // the run adds with its own time.
        blockedBefore = static_cast<uint32_t>(time(nullptr)) - 3600;
        sb().write(kAutoBlock, record(blockedBefore, "10.9.9.9"));
        // Files whose steps are not due for this build.
        sb().write("/usr/kivo/etc/rc.atalk", "atalk\n");
        sb().write("/etc/profile", "export PATH=/bin\n");
        sb().write("/usr/kivo/etc/rc.d/S78JumboFrame.sh", "#!/bin/sh\n");
        sb().write("/usr/kivo/etc/ftpchroot.conf", "alice\n");
    }

    // Time of the pre-existing block-list entry; it must come back unchanged as the first record.
    uint32_t blockedBefore = 0;
};

TEST_F(UpdaterServiceMigration, EveryStepLeavesItsFileInTheNewForm)
{
    old_appliance();
    // Taken before the run and compared with the snapshot taken after it, to check the files that
    // must stay as they were.
    const std::map<std::string, std::string> before = snapshot();
    // start and end bracket the run, so the time of each entry the migration adds can be checked
    // to lie between them.
    const auto start = static_cast<uint32_t>(time(nullptr));
    run();
    const auto end = static_cast<uint32_t>(time(nullptr));
    ASSERT_EQ(result.status, 0) << dump();

    // ftphighport is expected as the low port plus 127 (55536 + 127 = 55663). eth0_mtu and the new
    // bond0_mtu both read 8000. MTUValue, codepage_apple and ftpipautodeny are gone, and two
    // autoblock keys are added at the end.
    EXPECT_EQ(sb().read(kInfo), "unique=\"kivotech_arm_x7k2_1hd\"\n"
                                "eth0_mtu=\"8000\"\n"
                                "defaultfs=\"ext3\"\n"
                                "ftplowport=\"55536\"\n"
                                "ftphighport=\"55663\"\n"
                                "codepage=\"jpn\"\n"
                                "codepage_mediaservice=\"enu\"\n"
                                "bond0_mtu=\"8000\"\n"
                                "autoblock_attempts=\"5\"\n"
                                "autoblock_attempt_min=\"10\"\n")
        << dump();
    EXPECT_EQ(sb().read(kSmbConf), kSmbAfter);
    EXPECT_EQ(sb().read(kHostsDeny), "# FTP block list\nsshd: trusted.example.com\n");

    const std::vector<Blocked> list = blocked(sb().read(kAutoBlock));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].address, "10.9.9.9");
    EXPECT_EQ(list[0].at, blockedBefore);
    const std::vector<std::string> added = {"10.0.0.7", "172.16.0.9", "192.168.1.30"};
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(list[i + 1].address, added[i]);
        EXPECT_GE(list[i + 1].at, start);
        EXPECT_LE(list[i + 1].at, end);
    }
    // The rewritten list keeps mode 0644, and no temporary file is left beside it.
    EXPECT_EQ(sb().mode(kAutoBlock), 0644u);
    EXPECT_FALSE(sb().exists("/etc/kivoIPs.deny.tmp"));
    // Exactly one HUP is sent, to the process that pidof reported.
    EXPECT_EQ(sb().tool_calls("/bin/kill"), (std::vector<std::vector<std::string>>{{"-HUP", "412"}}));

    // bond0 keeps its ports and address in active-backup.
    EXPECT_EQ(sb().read(std::string(kScripts) + "ifcfg-bond0"),
              "DEVICE=bond0\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.255.255.0\nONBOOT=yes\n"
              "BONDING_OPTS=\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"\nUSERCTL=no\n");
    // Both port files keep their keys and values; only the order changes, to SLAVE, MASTER,
    // USERCTL.
    for (const char *port : {"eth0", "eth1"}) {
        EXPECT_EQ(sb().read(std::string(kScripts) + "ifcfg-" + port),
                  "DEVICE=" + std::string(port) + "\nBOOTPROTO=none\nONBOOT=yes\nSLAVE=yes\nMASTER=bond0\nUSERCTL=no\n");
    }
    // The network script runs with stop and then with start, once each.
    EXPECT_EQ(sb().tool_calls("/etc/rc.network"), (std::vector<std::vector<std::string>>{{"stop"}, {"start"}}));


    // The files of steps that are not due for this build, and those no step changes, are as
    // they were. (Files of the account, backup and database steps due for it are theirs.)
    const std::vector<std::string> untouched = {"/usr/kivo/etc/rc.atalk",
                                                "/etc/profile",
                                                "/usr/kivo/etc/rc.d/S78JumboFrame.sh",
                                                "/usr/kivo/etc/ftpchroot.conf",
                                                "/etc.defaults/kivoinfo.conf",
                                                "/etc.defaults/VERSION",
                                                "/etc/VERSION"};
    const std::map<std::string, std::string> after = snapshot();
    for (const std::string &path : untouched) {
        // A path missing from the first snapshot would make the comparison meaningless, so its
        // absence ends the test.
        ASSERT_TRUE(before.contains(path)) << path;
        const auto found = after.find(path);
        // A file deleted by the run counts as changed, just like one whose contents differ.
        EXPECT_TRUE(found != after.end() && found->second == before.at(path)) << path;
    }
}

// The port range and code pages are converted before the flash is touched, the rest only
// after the new images were written: a write that fails and is rolled back leaves the
// pre-flash changes and none of the others.
TEST_F(UpdaterServiceMigration, OnlyPreFlashStepsRunBeforeAFailedWrite)
{
    // Every erase of /dev/mtd1, from the first one on, fails with errno 5. The fault is pushed
    // before old_appliance so that it is already in state_extra when build() runs.
    flash.state_extra.push_back("fault fail op=mtd-erase target=/dev/mtd1 nth=1+ errno=5");
    old_appliance();
    run();
    // The failed and rolled-back write ends the run with status 20.
    ASSERT_EQ(result.status, 20) << dump();
    const std::string info = sb().read(kInfo);
    EXPECT_NE(info.find("ftphighport=\"55663\"\n"), std::string::npos) << info;
    EXPECT_NE(info.find("codepage=\"jpn\"\n"), std::string::npos) << info;
    // codepage_apple is already gone, so its removal belongs to the pre-flash code-page step.
    // MTUValue is still present because the MTU step runs only after flashing.
    EXPECT_EQ(info.find("codepage_apple"), std::string::npos) << info;
    EXPECT_NE(info.find("MTUValue=\"9000\"\n"), std::string::npos) << info;
    // The FTP share step and the block-list step run after flashing, so both files keep their old
    // text.
    EXPECT_EQ(sb().read(kSmbConf), kSmbBefore);
    EXPECT_EQ(sb().read(kHostsDeny), kHostsDenyBefore);
}

// A port range that cannot be read ends the run before anything is flashed.
TEST_F(UpdaterServiceMigration, UnreadablePortRangeEndsTheRunWithCode21)
{
    old_appliance();
    // Replacing the info file with a directory of the same name makes the read of the FTP low port
    // fail.
    sb().remove(kInfo);
    sb().mkdir(kInfo);
    run();
    EXPECT_EQ(result.status, 21) << dump();
    // The log names the port-range step and the key it could not read.
    EXPECT_TRUE(logged_around("updater:", "(UpdateFTPPassivePortRange) SLIBFileGetKeyValue(SZF_KIVO_INFO, "
                                          "SZK_FTP_LOW_PORT) fail"))
        << dump();
    // No erase reached the flash journal, so the run stopped before flashing.
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
    // The post-flash steps did not run either.
    EXPECT_EQ(sb().read(kSmbConf), kSmbBefore);
}

}  // namespace
