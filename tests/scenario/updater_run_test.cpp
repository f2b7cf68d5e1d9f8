// Whole runs: the road of one update, a group update, the roll-back after a failed
// configuration update, the single-device path and the early ends of the flash phase.
#include <cstdio>

#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

bool starts_with(const std::vector<std::string> &all, const std::vector<std::string> &head)
{
    // The size check comes first because std::equal with three iterators would read past the end
    // of "all" if "head" were longer.
    return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
}

bool ends_with(const std::vector<std::string> &all, const std::vector<std::string> &tail)
{
    // Reverse iterators compare from the last element backwards, so "tail" must match the end of
    // "all".
    return all.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin());
}

bool contains(const std::vector<std::string> &all, const std::string &one)
{
    return std::find(all.begin(), all.end(), one) != all.end();
}

TEST_F(UpdaterScenario, NormalUpdateCompletes)
{
    package.hda1_tgz = "archive";
    run();
    EXPECT_EQ(result.status, 0) << dump();
    const std::vector<std::string> records = progress();
    // The run steps back from "P:65" to "P:60", so an exact order check must expect that drop.
    EXPECT_TRUE(starts_with(records, {"A:0", "A:10", "A:100", "P:0", "P:10", "P:20", "P:30", "P:35", "P:40", "P:45",
                                      "P:50", "P:55", "P:60", "P:65", "P:60"}))
        << dump();
    // Two "R:0" records close the run.
    EXPECT_TRUE(ends_with(records, {"P:100", "C:0", "C:100", "R:0", "R:0"})) << dump();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Start of the update...",
                                                     "Upgrade from version 2.3.GM.400 to version 2.3.GM.500",
                                                     "Congratulation!! The update has been completed!!"}));
    EXPECT_TRUE(logged("Congratulation!! The update has been completed!!"));
    EXPECT_TRUE(logged("This is not junior, gszDevMtdPartition=[/dev/mtd7]"));
    EXPECT_TRUE(logged_around("main(", "): Start of the updater..."));
    // The eight partitions of the default flash are each logged as one line: the name in brackets
    // and three 8-digit hex fields.
    EXPECT_TRUE(logged("number of partitions = [8]")) << dump();
    for (const FisRecord &record : fis_records(flash)) {
        char line[128];
        snprintf(line, sizeof(line), "[%s]  0x%08X  0x%08X  0x%08X", record.name.c_str(), record.flash_base,
                 record.size, record.data_length);
        EXPECT_TRUE(logged(line)) << line;
    }
    EXPECT_EQ(sb().read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb().exists("/volume1/upd@te/hda1.tgz"));
    EXPECT_FALSE(sb().exists("/volume1/upd@te/b@ckup"));
    EXPECT_TRUE(sb().exists("/.NormalShutdown"));
    // SetUp builds the images with a size of 3000, so only the first 3000 bytes of /dev/mtd1 are
    // compared with the new zImage.
    EXPECT_EQ(sb().read("/dev/mtd1").substr(0, 3000), package.images["zImage"]);
    EXPECT_EQ(message(), "");
}

TEST_F(UpdaterScenario, WithoutInitrdShutdownMarkGoesToSystemPartition)
{
    appliance.initrd = false;
    build();
    // The mount point is created in advance. The only mount call expected is /dev/hda1 on
    // /tmpRoot, and the shutdown mark goes there.
    sb().mkdir("/tmpRoot");
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_EQ(sb().tool_calls("/bin/mount"), (std::vector<std::vector<std::string>>{{"/dev/hda1", "/tmpRoot"}}));
    EXPECT_TRUE(sb().exists("/tmpRoot/.NormalShutdown"));
    EXPECT_FALSE(sb().exists("/.NormalShutdown"));
}

TEST_F(UpdaterScenario, GroupUpdateSkipsAnalysisBackupAndMigration)
{
    package.with_version = false;
    build();
    sb().write("/usr/kivo/etc/manutil.conf", "kept");
    // A package without a version file is run with "-g". The expected records skip "A:100" and
    // jump from "P:20" to "P:60".
    run({"-g"});
    EXPECT_EQ(result.status, 0) << dump();
    const std::vector<std::string> records = progress();
    EXPECT_TRUE(starts_with(records, {"A:0", "A:10", "P:0", "P:10", "P:20", "P:60"})) << dump();
    EXPECT_TRUE(ends_with(records, {"P:100", "C:0", "C:100", "R:0", "R:0"})) << dump();
    EXPECT_FALSE(contains(records, "A:100"));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Start of the update...",
                                                     "Congratulation!! The update has been completed!!"}));
    // No system-log line may mention a dd command or a numbered step, since both belong to the
    // skipped backup and migration.
    for (const std::string &line : messages()) {
        EXPECT_EQ(line.find("command=[/bin/dd"), std::string::npos) << line;
        EXPECT_EQ(line.find("step ["), std::string::npos) << line;
    }
    // The file must survive, unlike in the single-device run where the configuration update
    // removes it.
    EXPECT_EQ(sb().read("/usr/kivo/etc/manutil.conf"), "kept");
    EXPECT_TRUE(sb().tool_calls("/usr/kivo/etc/rc.d/S20pgsql.sh").empty());
    // No analysis: the MTD buffer is reserved as for a new build.
    EXPECT_TRUE(journal_has("mtd-buffer - reserve=1 -> 0")) << dump();
}

TEST_F(UpdaterScenario, FailedReturnToStartingDirectoryEndsWith2)
{
    // The run starts in the /proc directory of a watcher process that the database start
    // script, late in the run, stops: the way back to that directory then fails.
    FakeTool pgsql;
    // The script reads the watcher's pid, kills it and loops until "kill -0" fails, so the
    // directory is gone before the script returns.
    pgsql.shell = "P=$(cat /tmp/watcher.pid); kill \"$P\"; while kill -0 \"$P\" 2>/dev/null; do sleep 0.01; done";
    sb().fake_tool("/usr/kivo/etc/rc.d/S20pgsql.sh", pgsql);
    package.hda1_tgz = "archive";
    // The watcher sleeps in the background and its pid is saved. The shell then enters that
    // process's /proc directory and execs the updater there, so that directory becomes the
    // updater's starting directory.
    run_command({"/bin/sh", "-c",
                 "(sleep 1000 </dev/null >/dev/null 2>&1 & echo $! >/tmp/watcher.pid); "
                 "cd \"/proc/.host/$(cat /tmp/watcher.pid)\" && exec /volume1/upd@te/updater"});
    EXPECT_EQ(result.status, 2) << dump();
    // Everything else succeeded.
    EXPECT_TRUE(logged("Congratulation!! The update has been completed!!")) << dump();
    EXPECT_EQ(sb().read("/volume1/KivoUpgrade.tar.gz"), "archive");
    EXPECT_EQ(last_progress(), "R:-2");
    EXPECT_EQ(log_lines().back(), "Failed to accomplish the update! (errno = 2)");
}

TEST_F(UpdaterScenario, FailedGroupUpdateIsNotRolledBack)
{
    package.with_version = false;
    // "nth=1+" makes every erase of /dev/mtd1 fail with errno 5, so patching ends with 20.
    flash.state_extra.push_back("fault fail op=mtd-erase target=/dev/mtd1 nth=1+ errno=5");
    run({"-g"});
    EXPECT_EQ(result.status, 20) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to patch new binaries!!")) << dump();
    EXPECT_EQ(last_progress(), "P:-20");
    // Without a backup there is nothing to restore.
    EXPECT_FALSE(logged_around("main(", "): Turn on the reinstall library flag...!!")) << dump();
    EXPECT_FALSE(sb().exists("/volume1/upd@te/b@ckup"));
}

// Build 250 with a directory standing where /etc/profile should be a file: removing it fails with
// errno 21, and the configuration update ends with 17.
TEST_F(UpdaterScenario, FailedConfigurationUpdateRollsTheFlashBack)
{
    appliance.release.buildnumber = "250";
    package.hda1_tgz = "archive";
    build();
    sb().write("/etc/profile/inside", "a non-empty directory where a file was");
    // The kernel partition is read after build() and before the run, so it holds the old image to
    // compare against after the roll-back.
    const std::string oldKernel = sb().read("/dev/mtd1");
    run();
    EXPECT_EQ(result.status, 17) << dump();
    const std::vector<std::string> records = progress();
    EXPECT_TRUE(ends_with(records, {"P:100", "C:0", "C:-17"})) << dump();
    EXPECT_FALSE(contains(records, "C:100"));
    EXPECT_TRUE(logged_around("updater:", "(UPDTUpdateConfig) Failed to remove /etc/profile, errno=(21)[Is a directory]"))
        << dump();
    EXPECT_EQ(sb().read("/dev/mtd1"), oldKernel);
    EXPECT_FALSE(sb().exists("/volume1/upd@te/b@ckup"));
    // The roll-back also removes the backup, leaves no archive behind and sets no shutdown mark.
    EXPECT_FALSE(sb().exists("/volume1/KivoUpgrade.tar.gz"));
    EXPECT_FALSE(sb().exists("/.NormalShutdown"));
    EXPECT_EQ(log_lines().back(), "Failed to accomplish the update! (errno = 17)");
    int reinstall = 0;
    for (const std::string &line : messages()) {
        reinstall += line.ends_with("): Turn on the reinstall library flag...!!") ? 1 : 0;
    }
    // The reinstall-library message must appear exactly twice in this failing run.
    EXPECT_EQ(reinstall, 2) << dump();
}

TEST_F(UpdaterScenario, SingleDeviceLayoutRunsNoPreFlashStep)
{
    flash = single_device_flash();
    // This group line has no admin member; had the smmsp step run, it would have added one.
    appliance.group += "smmsp:x:25:smmsp\n";
    build();
    sb().write("/usr/kivo/etc/manutil.conf", "old");
    run();
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(ends_with(progress(), {"C:0", "C:100", "R:0", "R:0"})) << dump();
    // Neither the rsync secrets step nor the photo database step ran.
    EXPECT_FALSE(logged_containing("fail to open [/etc/rsyncd.secrets]")) << dump();
    EXPECT_FALSE(logged_containing("cmd=[/usr/kivo/bin/kivoindex -R all]")) << dump();
    // The smmsp step would have added admin.
    EXPECT_NE(sb().read("/etc/group").find("\nsmmsp:x:25:smmsp\n"), std::string::npos) << sb().read("/etc/group");
    // The configuration update after flashing still ran.
    EXPECT_FALSE(sb().exists("/usr/kivo/etc/manutil.conf"));
}

TEST_F(UpdaterScenario, FailedDirectoryRecoveryEndsWith20BeforeFlashing)
{
    appliance.junior = true;
    // A junior model with this unique name and build 284 recovers the FIS directory before
    // flashing. A failed unlock of /dev/mtd5 stops it there.
    appliance.unique = package.unique = "kivotech_powerpc_x7k2+_1hd";
    appliance.release.buildnumber = "284";
    flash = junior_flash();
    package.images = model_images(true, 3000);
    flash.state_extra.push_back("fault fail op=mtd-unlock target=/dev/mtd5 nth=1 errno=5");
    run();
    EXPECT_EQ(result.status, 20) << dump();
    EXPECT_TRUE(logged("This is junior, gszDevMtdPartition=[/dev/mtd5]"));
    EXPECT_TRUE(logged_around("updater:", "(RecoverFISDirTable_X7K2Plus_V284) KIVOMTDUnlockPartition(/dev/mtd5) fail"))
        << dump();
    // The failure is reported in the analysis stage ("A:-20"), and there is no erase or write
    // anywhere in the journal.
    EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:10", "A:100", "A:-20"}));
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
    EXPECT_FALSE(journal_mentions("mtd-write")) << dump();
}

TEST_F(UpdaterScenario, EmptyFlashDirectoryEndsWith18)
{
    // If no partition appears in the FIS directory, reading the partition info fails with 18
    // before anything is erased.
    for (FlashPartition &partition : flash.partitions) {
        partition.in_directory = false;
    }
    run();
    EXPECT_EQ(result.status, 18) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to get partition info")) << dump();
    EXPECT_EQ(last_progress(), "P:-18");
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
}

TEST_F(UpdaterScenario, PlanThatDoesNotFitEndsWith19)
{
    package.images["zImage"] = std::string(40u << 20, 'z');
    run();
    EXPECT_EQ(result.status, 19) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to initialize patch info ")) << dump();
    EXPECT_EQ(last_progress(), "P:-19");
    // Nothing was backed up or written, so nothing is rolled back.
    EXPECT_FALSE(journal_mentions("mtd-erase")) << dump();
}

}  // namespace
