// Network and local backup sets in their section files: reading, defaults, writing, renaming.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sdk/backup.h>
#include <sdk/error.h>

#include "sandbox_fixture.h"

namespace {

using storalis::test::SandboxFixture;

constexpr const char *kNet = "/etc/kivonetbkp.conf";
constexpr const char *kLocal = "/etc/kivolocalbkp.conf";

// Marks null pointers so a described set tells them apart from empty strings; the expected texts
// show the reader returns empty strings for missing values.
std::string or_null(const char *text)
{
    return text != nullptr ? text : "(null)";
}

// A network set as "name|status,ssh,block,incr,server_type|server|ip|user|pass|time|module|pass2|shares|apps".
std::string describe(const KIVONETBKPCONF &s)
{
    return s.name + std::string("|") + std::to_string(s.last_bkp_status) + "," + std::to_string(s.ssh) + "," +
           std::to_string(s.blockbkp) + "," + std::to_string(s.incrbkp) + "," + std::to_string(s.server_type) + "|" +
           or_null(s.bkp_server) + "|" + or_null(s.bkp_ip) + "|" + or_null(s.bkp_auth_user) + "|" +
           or_null(s.server_pass) + "|" + or_null(s.last_bkp_time) + "|" + or_null(s.bkp_module) + "|" +
           or_null(s.server_pass2) + "|" + or_null(s.bkp_shares) + "|" + or_null(s.bkp_apps);
}

// A local set as "name|dest_type,incr|id|share|shares|apps|time|result".
std::string describe(const KIVOLOCALBKPCONF &s)
{
    return s.name + std::string("|") + std::to_string(s.dest_type) + "," + std::to_string(s.incrbkp) + "|" +
           or_null(s.dest_id) + "|" + or_null(s.dest_share) + "|" + or_null(s.bkp_shares) + "|" + or_null(s.bkp_apps) +
           "|" + or_null(s.last_bkp_time) + "|" + or_null(s.last_bkp_result);
}

// Every set of the kind, described; "error" when the read failed.
template <class Record> std::vector<std::string> read_all(int type)
{
    // On failure the array must stay null; on success a zero count comes with a null array and any
    // other count with a non-null one, and the array is freed with the same count and type.
    void **sets = nullptr;
    const int count = KIVOBackupConfGetAll(&sets, type);
    if (count < 0) {
        EXPECT_EQ(sets, nullptr);
        return {"error"};
    }
    EXPECT_EQ(sets == nullptr, count == 0);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(describe(*static_cast<Record *>(sets[i])));
    KIVOBackupConfFreeAll(sets, count, type);
    return out;
}

using BackupSets = SandboxFixture;

TEST_F(BackupSets, MissingFilesHoldNoSets)
{
    in_sandbox([] {
        EXPECT_EQ(KIVOBackupConfSectionCount(kNet), 0);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP), std::vector<std::string>{});
        EXPECT_EQ(read_all<KIVOLOCALBKPCONF>(BACKUP_TYPE_LOCALBKP), std::vector<std::string>{});
        EXPECT_EQ(KIVOBackupConfGetAll(nullptr, BACKUP_TYPE_NETBKP), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    });
}

// The key before any section is ignored, the line without "=" is logged but not fatal, an unknown
// key is ignored, bare takes the defaults (status -1, server type 1, the rest 0 or empty), and the
// spaced name keeps its inner spaces while the ones after "]" are dropped.
TEST_F(BackupSets, NetworkSetsAreReadWithTheirDefaults)
{
    sb().write(kNet, "stray=\"before any set\"\n"
                     "[docs]\n"
                     "\tlast_bkp_status=\"2\"\n\tssh=\"1\"\n\tblockbkp=\"1\"\n\tincrbkp=\"1\"\n\tserver_type=\"0\"\n"
                     "\tbkp_server=\"nas2\"\n\tbkp_ip=\"10.0.0.2\"\n\tbkp_auth_user=\"root\"\n"
                     "\tserver_pass=\"pw\"\n\tlast_bkp_time=\"2009/01/02 03:04\"\n\tbkp_module=\"NetBackup\"\n"
                     "\tserver_pass2=\"pw2\"\n\tbkp_shares=\"docs,music\"\n\tbkp_apps=\"photo\"\n"
                     "\tnot a pair\n\n\tunknown_key = \"kept\"\n"
                     "[bare]\n"
                     "[ spaced name ]  \n"
                     "\tssh = 1\n");
    in_sandbox([] {
        EXPECT_EQ(KIVOBackupConfSectionCount(kNet), 3);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  (std::vector<std::string>{
                      "docs|2,1,1,1,0|nas2|10.0.0.2|root|pw|2009/01/02 03:04|NetBackup|pw2|docs,music|photo",
                      "bare|-1,0,0,0,1|||||||||", " spaced name |-1,1,0,0,1|||||||||"}));
    });
    EXPECT_TRUE(logged_around("backup_conf_get_all.cpp:", " SLIBStrSepPair [not a pair] failed!! errno=[0x0D00]"))
        << all_messages();
}

// A null old name adds a section; the quote inside the server name is written unescaped and reads
// back whole, and null strings are written as empty values.
TEST_F(BackupSets, ANetworkSetRoundTripsThroughANewFile)
{
    in_sandbox([] {
        KIVONETBKPCONF set{};
        set.name = const_cast<char *>("docs");
        set.last_bkp_status = -1;
        set.ssh = 1;
        set.server_type = 12;
        set.bkp_server = const_cast<char *>("nas \"two\"");
        set.bkp_shares = const_cast<char *>("docs");
        ASSERT_EQ(KIVONetBkpConfSetOne(nullptr, &set), 0);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  std::vector<std::string>{"docs|-1,1,0,0,12|nas \"two\"|||||||docs|"});
        // A second set of the same name is not added.
        EXPECT_EQ(KIVONetBkpConfSetOne("", &set), -1);
    });
    const std::string file = sb().read(kNet);
    EXPECT_NE(file.find("[docs]\n"), std::string::npos) << file;
    for (const char *line : {"\tlast_bkp_status=\"-1\"\n", "\tserver_type=\"12\"\n", "\tbkp_apps=\"\"\n",
                             "\tbkp_server=\"nas \"two\"\"\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    // The file holds the servers' passwords.
    EXPECT_EQ(sb().mode(kNet), 0600u);
    EXPECT_TRUE(logged_containing("ErrSLIBFileAddSection() failed!! szFile=[/etc/kivonetbkp.conf], section=[docs]"))
        << all_messages();
}

// Renaming onto the existing "other" is refused as a bad parameter; renaming to "new" drops the
// [old] section, keeps its unknown key and the file's 0640 mode.
TEST_F(BackupSets, ASetWrittenUnderANewNameReplacesItsSectionAndKeepsUnknownKeys)
{
    sb().write(kNet, "[old]\n\tbkp_ip=\"10.0.0.2\"\n\tfuture_key=\"kept\"\n[other]\n\tbkp_ip=\"10.0.0.3\"\n", 0640);
    in_sandbox([] {
        void **sets = nullptr;
        ASSERT_EQ(KIVOBackupConfGetAll(&sets, BACKUP_TYPE_NETBKP), 2);
        auto *old = static_cast<KIVONETBKPCONF *>(sets[0]);
        old->name = const_cast<char *>("new");
        // bkp_shares keeps the new name so it can be restored after the failing attempt, and it is
        // written as the set's shares, as the read-back shows.
        old->bkp_shares = old->name;
        old->name = const_cast<char *>("other");
        EXPECT_EQ(KIVONetBkpConfSetOne("old", old), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        old->name = old->bkp_shares;
        EXPECT_EQ(KIVONetBkpConfSetOne("old", old), 0);
        KIVOBackupConfFreeAll(sets, 2, BACKUP_TYPE_NETBKP);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  (std::vector<std::string>{"new|-1,0,0,0,1||10.0.0.2||||||new|",
                                            "other|-1,0,0,0,1||10.0.0.3|||||||"}));
    });
    const std::string file = sb().read(kNet);
    EXPECT_EQ(file.find("[old]"), std::string::npos) << file;
    EXPECT_NE(file.find("\tfuture_key=\"kept\"\n"), std::string::npos) << file;
    EXPECT_EQ(sb().mode(kNet), 0640u);
}

// The section writers end a set at any line that begins with "[": the reader must too, or a
// value it shows would not be the one written back.
TEST_F(BackupSets, ALineBeginningWithABracketEndsASetAsTheWriterEndsIt)
{
    // The line "[b] trailing" ends docs without being a set, so its last_bkp_time is not docs's;
    // the write replaces docs's pairs with the zero-initialised set's and leaves that block
    // untouched.
    sb().write(kNet, "[docs]\n\tbkp_ip=\"10.0.0.2\"\n[b] trailing\n\tlast_bkp_time=\"old\"\n", 0600);
    in_sandbox([] {
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  std::vector<std::string>{"docs|-1,0,0,0,1||10.0.0.2|||||||"});
        KIVONETBKPCONF set{};
        set.name = const_cast<char *>("docs");
        set.last_bkp_time = const_cast<char *>("2026/12/13 15:00");
        EXPECT_EQ(KIVONetBkpConfSetOne("docs", &set), 0);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  std::vector<std::string>{"docs|0,0,0,0,0|||||2026/12/13 15:00||||"});
    });
    EXPECT_NE(sb().read(kNet).find("[b] trailing\n\tlast_bkp_time=\"old\"\n"), std::string::npos);
}

// A line that begins and ends with a quote keeps its key: trimmed as a whole, it once read as
// the time of last backup, over the one the writer had just set.
TEST_F(BackupSets, AQuotedLineKeepsItsKeyAsTheWriterKeepsIt)
{
    // The line that begins with a quote has the key "\"last_bkp_time", not last_bkp_time, so t1
    // stands, and after the write t2 does.
    sb().write(kNet, "[docs]\n\tlast_bkp_time=\"t1\"\n\t\"last_bkp_time=\"never\"\n", 0600);
    in_sandbox([] {
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP), std::vector<std::string>{"docs|-1,0,0,0,1|||||t1||||"});
        KIVONETBKPCONF set{};
        set.name = const_cast<char *>("docs");
        set.last_bkp_time = const_cast<char *>("t2");
        EXPECT_EQ(KIVONetBkpConfSetOne("docs", &set), 0);
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP), std::vector<std::string>{"docs|0,0,0,0,0|||||t2||||"});
    });
}

// name becomes the test's name suffix and so must be unique and made of letters, digits and
// underscores.
struct DestCase {
    const char *name;
    const char *stored;  // nullptr: no dest_type key
    int type;
};

class LocalDestType : public SandboxFixture, public ::testing::WithParamInterface<DestCase> {};

TEST_P(LocalDestType, IsReadFromItsText)
{
    const DestCase &c = GetParam();
    std::string file = "[set]\n\tincrbkp=\"1\"\n";
    if (c.stored != nullptr)
        file += std::string("\tdest_type=\"") + c.stored + "\"\n";
    sb().write(kLocal, file);
    in_sandbox([&] {
        EXPECT_EQ(read_all<KIVOLOCALBKPCONF>(BACKUP_TYPE_LOCALBKP),
                  std::vector<std::string>{"set|" + std::to_string(c.type) + ",1||||||"});
    });
}

// The five known texts map to 0 to 4; matching is case-sensitive, so USB, an unknown text and a
// missing key all read as -1.
INSTANTIATE_TEST_SUITE_P(Texts, LocalDestType,
                         ::testing::Values(DestCase{"internal", "internal", 0}, DestCase{"usb", "usb", 1},
                                           DestCase{"esata", "esata", 2}, DestCase{"usbbkp", "usbbkp", 3},
                                           DestCase{"esatabkp", "esatabkp", 4}, DestCase{"other_case", "USB", -1},
                                           DestCase{"unknown", "floppy", -1}, DestCase{"missing", nullptr, -1}),
                         [](const ::testing::TestParamInfo<DestCase> &param) { return param.param.name; });

// KIVO_DEST_USBBKP is written as "usbbkp" and reads back as 3, while the out-of-range 7 is written
// as an empty text and reads back as -1.
TEST_F(BackupSets, LocalSetsWriteTheirDestinationTypeAsText)
{
    in_sandbox([] {
        KIVOLOCALBKPCONF usb{};
        usb.name = const_cast<char *>("MyBackupSet");
        usb.dest_type = KIVO_DEST_USBBKP;
        usb.dest_share = const_cast<char *>("usbbackup");
        usb.last_bkp_time = const_cast<char *>("2009/01/02 03:04");
        KIVOLOCALBKPCONF odd{};
        odd.name = const_cast<char *>("odd");
        odd.dest_type = 7;
        odd.incrbkp = 1;
        ASSERT_EQ(KIVOLocalBkpConfSetOne(nullptr, &usb), 0);
        ASSERT_EQ(KIVOLocalBkpConfSetOne(nullptr, &odd), 0);
        EXPECT_EQ(read_all<KIVOLOCALBKPCONF>(BACKUP_TYPE_LOCALBKP),
                  (std::vector<std::string>{"MyBackupSet|3,0||usbbackup|||2009/01/02 03:04|", "odd|-1,1||||||"}));
    });
    const std::string file = sb().read(kLocal);
    EXPECT_NE(file.find("[MyBackupSet]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\tdest_type=\"usbbkp\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[odd]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\tdest_type=\"\"\n"), std::string::npos) << file;
    EXPECT_EQ(sb().mode(kLocal), 0644u);
}

// A set read under a cut name could not be found again by it: written back, it became a second set.
TEST_F(BackupSets, SetsWithNamesLongerThanTheBufferAreSkippedAndSuchNamesAreNotWritten)
{
    // 194 characters is the longest name accepted: the 200-character set is skipped on reading but
    // still counted as a section, and writing the 194-character set must not disturb it.
    const std::string long_name(200, 'n');
    const std::string file = "[" + long_name + "]\n\tincrbkp=\"1\"\n[" + std::string(194, 'k') + "]\n\tincrbkp=\"1\"\n";
    sb().write(kLocal, file);
    in_sandbox([&] {
        EXPECT_EQ(read_all<KIVOLOCALBKPCONF>(BACKUP_TYPE_LOCALBKP),
                  std::vector<std::string>{std::string(194, 'k') + "|-1,1||||||"});
        const std::string name(194, 'k');
        KIVOLOCALBKPCONF set{};
        set.name = const_cast<char *>(name.c_str());
        set.last_bkp_time = const_cast<char *>("2026/12/13 15:00");
        EXPECT_EQ(KIVOLocalBkpConfSetOne(name.c_str(), &set), 0);
        EXPECT_EQ(KIVOBackupConfSectionCount(kLocal), 2);
    });
    // rfind at position 0 checks that the file still begins with the long set exactly as it was.
    EXPECT_EQ(sb().read(kLocal).rfind("[" + long_name + "]\n\tincrbkp=\"1\"\n", 0), 0u);
    sb().write(kLocal, "[" + long_name + "]\n\tincrbkp=\"1\"\n");
    in_sandbox([&] {
        EXPECT_EQ(read_all<KIVOLOCALBKPCONF>(BACKUP_TYPE_LOCALBKP), std::vector<std::string>{});
        KIVOLOCALBKPCONF set{};
        const std::string longest(194, 'l');
        const std::string too_long(195, 'l');
        set.name = const_cast<char *>(too_long.c_str());
        // 195 characters is refused; 194 is written, while a name holding a line feed, an empty
        // name and a null set are refused, leaving two sections.
        EXPECT_EQ(KIVOLocalBkpConfSetOne(nullptr, &set), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        set.name = const_cast<char *>(longest.c_str());
        EXPECT_EQ(KIVOLocalBkpConfSetOne(nullptr, &set), 0);
        set.name = const_cast<char *>("two\nlines");
        EXPECT_EQ(KIVOLocalBkpConfSetOne(nullptr, &set), -1);
        set.name = const_cast<char *>("");
        EXPECT_EQ(KIVOLocalBkpConfSetOne(nullptr, &set), -1);
        EXPECT_EQ(KIVOLocalBkpConfSetOne(nullptr, nullptr), -1);
        EXPECT_EQ(KIVOBackupConfSectionCount(kLocal), 2);
    });
}

TEST_F(BackupSets, RecordsAreBuiltFromPairsOrRefused)
{
    in_sandbox([] {
        SLIBSTRHASH *pairs = SLIBSzHashAlloc(1024);
        SLIBSzHashSetValue(&pairs, "incrbkp", "3");
        SLIBSzHashSetValue(&pairs, "last_bkp_status", "-");
        // Only incrbkp and status are given: status "-" reads as 0, incrbkp as 3, server type
        // takes its default 1 and the rest 0 or empty.
        KIVONETBKPCONF *net = KIVONetBkpConfAlloc("n", pairs);
        ASSERT_NE(net, nullptr);
        // "-", written by older releases for -1, reads as 0.
        EXPECT_EQ(describe(*net), "n|0,0,0,3,1|||||||||");
        std::free(net);
        EXPECT_EQ(KIVONetBkpConfAlloc("", pairs), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOLocalBkpConfAlloc("l", nullptr), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        SLIBSzHashFree(pairs);
        // An unknown backup type is not freed and is only logged, as checked below.
        KIVOBackupConfFreeAll(nullptr, 0, 5);
    });
    EXPECT_TRUE(logged_around("backup_conf_free_all.cpp:", " Failed to free backup conf struct due to bad backup type [5]!"))
        << all_messages();
}


TEST_F(BackupSets, MalformedFilesAreReadSafely)
{
    // A header cut by a zero byte, an overlong name and number, an empty name, stray brackets.
    std::string file("[a\0b]\n\tbkp_ip=\"x\0y\"\n", 20);
    file += "[" + std::string(100000, 'z') + "]\n\tssh=\"1\"\n";
    file += "[]\n\tssh=\"1\"\n[\n]\n=\n\t=\"v\"\n";
    file += "[ok]\n\tssh=\"" + std::string(100000, '9') + "\"\n";
    sb().write(kNet, file);
    in_sandbox([] {
        // Only ok survives: the name cut by a zero byte, the overlong name and the empty name
        // yield no set, and the 100000 nines are clamped to 2147483647, the largest int.
        EXPECT_EQ(read_all<KIVONETBKPCONF>(BACKUP_TYPE_NETBKP),
                  std::vector<std::string>{"ok|-1,2147483647,0,0,1|||||||||"});
    });
}

} // namespace
