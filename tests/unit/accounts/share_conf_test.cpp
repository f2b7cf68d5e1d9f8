// smb.conf through the share database: the build reads each section into a share (its lists
// filtered by the user and group databases, its guest access from the lists or the two
// switches), refuses what it must, and the dump writes the file anew.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "share_fixture.h"

namespace {

using namespace share_test;

// A scratch store path, removed before the second open so that open builds it again.
constexpr const char *kStore = "/tmp/share.test";

// Global and printers are reserved and carried through; public, homes, rw, deny and odd become
// shares; relative (path without a leading slash), the 33-character name, Public (public in other
// case) and broken (a line without '=') must not be stored. ghost is not a user, so it drops out
// of public's read list.
const std::string kInput = "# before any section\n"
                           "[Global]\n"
                           "\tworkgroup = WORKGROUP\n"
                           "\tsecurity = user\n"
                           "[public]\n"
                           "\tcomment = \"For everyone\"\n"
                           "\tpath = /volume1/public\n"
                           "\tguest ok = yes\n"
                           "\twriteable = no\n"
                           "\tbrowseable = No\n"
                           "\tread list = alice,ghost,nobody\n"
                           "\twrite list = bob\n"
                           "\tvalid users = whatever\n"
                           "[homes]\n"
                           "\tpath=/volume1/homes\n"
                           "\tguest ok=no\n"
                           "\twriteable=no\n"
                           "\tbrowseable=no\n"
                           "[rw]\n"
                           "\tpath=/volume1/rw\n"
                           "\tread list=@users\n"
                           "\tguest ok=no\n"
                           "\twriteable=no\n"
                           "\tftp disable list=yes\n"
                           "\tftp disable download=yes\n"
                           "[deny]\n"
                           "\tpath=/volume1/deny\n"
                           "\tinvalid users=@users\n"
                           "\twrite list=@users\n"
                           "[odd]\n"
                           "\tpath=/volume1/odd\n"
                           "\tguest ok=no\n"
                           "\twriteable=yes\n"
                           "[relative]\n"
                           "\tpath=volume1/rel\n"
                           "\tguest ok=yes\n"
                           "[abcdefghijklmnopqrstuvwxyz0123456]\n"
                           "\tpath=/volume1/long\n"
                           "[Public]\n"
                           "\tpath=/volume1/other\n"
                           "[broken]\n"
                           "\tpath=/volume1/broken\n"
                           "\tthis line has no equals\n"
                           "\tguest ok=yes\n"
                           "[printers]\n"
                           "\tload printers = no\n";

std::string expected_output()
{
    // Reserved sections come first in file order, their lines without tabs and the opening comment
    // gone; shares follow in cursor order. Each list is wrapped in nobody entries, valid users
    // becomes read list plus write list whatever the input said, and public's browseable = No
    // comes back as yes.
    return "[Global]\nworkgroup = WORKGROUP\nsecurity = user\n"
           "[printers]\nload printers = no\n" +
           section("deny", "nobody,@users,nobody", "nobody,@users,nobody", "", "/volume1/deny", "no", "yes",
                   "nobody,nobody", "nobody,@users,nobody", "no") +
           section("homes", "nobody,nobody", "nobody,nobody", "", "/volume1/homes", "no", "no", "nobody,nobody",
                   "nobody,nobody", "no") +
           section("odd", "nobody,nobody", "nobody,nobody", "", "/volume1/odd", "yes", "yes", "nobody,nobody",
                   "nobody,nobody", "no") +
           section("public", "nobody,nobody", "nobody,alice,bob,nobody", "For everyone", "/volume1/public", "yes",
                   "yes", "nobody,alice,nobody", "nobody,bob,nobody", "no") +
           section("rw", "nobody,nobody", "nobody,@users,nobody", "", "/volume1/rw", "yes", "yes",
                   "nobody,@users,nobody", "nobody,nobody", "no", "yes,no,yes");
}

class ShareConfTest : public ShareTest {
public:
    void SetUp() override
    {
        // alice and bob become users and members of users, so their names survive the list
        // filtering; these edits precede ShareTest::SetUp, which receives them through files.
        files.passwd += "alice:x:1027:100::/:/bin/sh\nbob:x:1028:100::/:/bin/sh\n";
        files.group = "root:x:0:\nusers:x:100:admin,guest,Alice,alice,bob\n";
        files.smb_conf = kInput;
        ShareTest::SetUp();
    }
};

TEST_F(ShareConfTest, BuildThenDumpRewritesEverySection)
{
    in_sandbox([] {
        Db db;
        // 1 reports a store built from smb.conf; opening a current store gives 0, as in the
        // rebuild tests.
        ASSERT_EQ(KIVOShareDBOpenFile(&db.h, kStore), 1) << std::hex << SLIBErrorGet();
        EXPECT_EQ(stored_names(db.h), (std::vector<std::string>{"deny", "homes", "odd", "public", "rw"}));
        ASSERT_EQ(KIVOShareDBDump(db.h), 0);
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH), expected_output());
        // A second round changes nothing.
        Db again;
        // Deleting the store makes the second open build from the file just dumped; equal output
        // shows the dump reads back to itself.
        unlink(kStore);
        ASSERT_EQ(KIVOShareDBOpenFile(&again.h, kStore), 1);
        ASSERT_EQ(KIVOShareDBDump(again.h), 0);
        EXPECT_EQ(read_file(KIVO_SMB_CONF_PATH), expected_output());
    });
    // Each refused or odd section must have left a message; odd's guest ok = no, writeable = yes
    // pair is logged, yet the share is kept.
    EXPECT_TRUE(logged_around("", "errno=0 unknown error!! guest ok = no, writeable = yes")) << all_messages();
    EXPECT_TRUE(logged_containing("Failed to set section data. section[broken]")) << all_messages();
    EXPECT_TRUE(logged_containing("KIVOShareDBSet failed. kivoerr=0x1300")) << all_messages();
    EXPECT_TRUE(logged_containing("ShareAllocFromConf [relative] failed. kivoerr=0x9900")) << all_messages();
    EXPECT_TRUE(logged_containing("ShareAllocFromConf [abcdefghijklmnopqrstuvwxyz0123456] failed. kivoerr=0x1200"))
        << all_messages();
}

TEST_F(ShareConfTest, RewrittenSmbConfPassesTestparm)
{
    in_sandbox([] {
        Db db;
        ASSERT_EQ(KIVOShareDBOpenFile(&db.h, kStore), 1);
        ASSERT_EQ(KIVOShareDBDump(db.h), 0);
    });
    // Samba's testparm must load the rewritten file, say so on stderr, and report nothing else
    // wrong.
    const auto result = sb().run({"/usr/bin/testparm", "-s", KIVO_SMB_CONF_PATH});
    EXPECT_TRUE(result.ok()) << result;
    EXPECT_NE(result.err.find("Loaded services file OK."), std::string::npos) << result.err;
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        // The appliance's own FTP switches are all Samba does not know.
        const bool own = line.find("\"ftp disable ") != std::string::npos;
        // Dropping each word's first letter lets one search catch Error and error, Ignoring and
        // ignoring, Unknown and unknown.
        EXPECT_TRUE(own || (line.find("rror") == std::string::npos && line.find("gnoring") == std::string::npos &&
                            line.find("nknown") == std::string::npos))
            << line;
    }
    // testparm's dump of the services must name every stored share.
    for (const char *share : {"[public]", "[homes]", "[rw]", "[deny]", "[odd]"})
        EXPECT_NE(result.out.find(share), std::string::npos) << share << "\n" << result.out;
}

// The cache is rebuilt from the file it wrote: what that file says must survive the round,
// quotes around a whole line of a reserved section among it.
TEST_F(ShareTest, RebuildFromTheWrittenFileWritesItAgain)
{
    in_sandbox([] {
        // global holds a line in doubled quotes with trailing blanks and a workgroup line with
        // leading blanks; public's comment is in doubled quotes too.
        write_file(KIVO_SMB_CONF_PATH, "[global]\n\t\"\"quoted twice\"\"  \n  workgroup = \"W\"\n"
                                       "[public]\n\tpath = /volume1/public\n\tcomment = \"\"said\"\"\n");
        std::string written;
        // Each round deletes the store so the open builds it from the file the round before
        // dumped.
        for (int round = 0; round < 3; ++round) {
            Db db;
            unlink(kStore);
            ASSERT_EQ(KIVOShareDBOpenFile(&db.h, kStore), 1) << std::hex << SLIBErrorGet();
            ASSERT_EQ(KIVOShareDBDump(db.h), 0);
            const std::string text = read_file(KIVO_SMB_CONF_PATH);
            // Surrounding blanks are trimmed but the quotes stay as written, and from round 1 on
            // the text must equal round 0's.
            EXPECT_TRUE(text.starts_with("[global]\n\"\"quoted twice\"\"\nworkgroup = \"W\"\n")) << text;
            EXPECT_TRUE(round == 0 || text == written) << "round " << round << "\n" << text;
            written = text;
        }
    });
}

} // namespace
