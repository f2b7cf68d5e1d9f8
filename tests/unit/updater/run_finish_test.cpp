// The finish of a flash update shared by both flash layouts: the package archive moved to the
// volume, the backup directory removed, and the partition listing in the system log.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sandbox_fixture.h"
#include "run/run.h"

namespace {

using storalis::test::tool_answer;
using SandboxedTest = storalis::test::SandboxFixture;

// The work directory, which holds the package archive and the backup directory.
constexpr const char *kWork = "/volume1/upd@te";

// The finish helpers build their paths from these two fields of the driver state; snprintf cuts
// each value to the size of its field.
void enter_work_dir()
{
    snprintf(UPDTDriverState()->workDir, sizeof UPDTDriverState()->workDir, "%s", kWork);
    snprintf(UPDTDriverState()->volume, sizeof UPDTDriverState()->volume, "%s", "/volume1");
}

using FinishTest = SandboxedTest;

TEST_F(FinishTest, ArchiveGoesToTheVolume)
{
    // hda1.tgz in the work directory is the archive that is moved to /volume1/KivoUpgrade.tar.gz.
    sb().write(std::string(kWork) + "/hda1.tgz", "archive");
    in_sandbox([] {
        enter_work_dir();
        UPDTMovePackageArchive("main");
    });
    EXPECT_EQ(sb().read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb().exists(std::string(kWork) + "/hda1.tgz"));
    // A successful move logs nothing.
    EXPECT_EQ(all_messages(), "");
}

TEST_F(FinishTest, NoArchiveRunsNoMove)
{
    // The fake mv records its calls; with no archive it is never run and nothing is logged.
    sb().fake_tool("/bin/mv");
    in_sandbox([] {
        enter_work_dir();
        UPDTMovePackageArchive("main");
    });
    EXPECT_TRUE(sb().tool_calls("/bin/mv").empty());
    EXPECT_EQ(all_messages(), "");
}

TEST_F(FinishTest, FailedMoveIsLoggedUnderTheCallersName)
{
    for (const char *caller : {"main", "UPDTMSysUpdate"}) {
        SCOPED_TRACE(caller);
        // Clearing the log lets each pass check only its own messages.
        sb().clear_syslog();
        sb().write(std::string(kWork) + "/hda1.tgz", "archive");
        // The fake mv exits with 1, so the move counts as failed.
        sb().fake_tool("/bin/mv", tool_answer("", 1));
        in_sandbox([caller] {
            enter_work_dir();
            UPDTMovePackageArchive(caller);
        });
        // mv is run with -f, the full path of the archive and the destination on the volume.
        EXPECT_EQ(sb().tool_calls("/bin/mv").back(),
                  (std::vector<std::string>{"-f", "/volume1/upd@te/hda1.tgz", "/volume1/KivoUpgrade.tar.gz"}));
        // The failure line begins with the name the caller passed in, whichever it is.
        EXPECT_TRUE(logged_around(std::string(caller) + "(", "): mv hda1.tgz to /volume1/KivoUpgrade.tar.gz fail."))
            << all_messages();
    }
}

TEST_F(FinishTest, BackupDirectoryIsRemovedWithItsFiles)
{
    // A file inside the backup directory shows that rm -rf removes the directory together with its
    // contents.
    sb().write(std::string(kWork) + "/b@ckup/mtd_zImage", "old kernel");
    in_sandbox([] {
        enter_work_dir();
        UPDTRemoveBackupDir();
    });
    EXPECT_FALSE(sb().exists(std::string(kWork) + "/b@ckup"));
    EXPECT_TRUE(logged("szCmd=[/bin/rm -rf /volume1/upd@te/b@ckup]")) << all_messages();
}

TEST_F(FinishTest, ListingLogsEveryRecordWithItsNameBoundedByTheField)
{
    in_sandbox([] {
        // Zeroed records make every field left unset print as 0.
        FIS_DIR_ENTRY records[2] = {};
        memcpy(records[0].name, "RedBoot", 8);
        records[0].size = 0x40000;
        records[0].data_length = 0x1234;
        // The name field gets no terminator; the listing prints only its 16 bytes, as the expected
        // output shows.
        memcpy(records[1].name, "0123456789abcdefXYZ", sizeof records[1].name); // no terminator
        records[1].flash_base = 0x40000;
        records[1].size = 0x10000;
        UPDTLogPartitionListing(records, 2);
    });
    // After the count, each record gives its bracketed name followed by flash_base, size and
    // data_length as eight-digit hex numbers.
    EXPECT_EQ(all_messages(), "number of partitions = [2]\n"
                              "[RedBoot]  0x00000000  0x00040000  0x00001234\n"
                              "[0123456789abcdef]  0x00040000  0x00010000  0x00000000\n");
}

} // namespace
