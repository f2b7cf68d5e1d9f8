// The command line, the working directory and the buffers that hold them.
#include "updater_scenario.h"

namespace {

using namespace updater_scenario;

using UpdaterCommandLine = UpdaterScenario;

TEST_F(UpdaterCommandLine, HelpPrintsUsageAndTouchesOnlyProgressAndLog)
{
    build();
    install(kInstalledUpdater);
    // The link is made before the snapshot on purpose: run_command adds it only when it is
    // missing, and a link added after the snapshot would show up as a change.
    sb().symlink("/proc/self/fd/1", kProgressFile);
    // The snapshot lists every entry in the sandbox's upper layer, that is, everything the
    // scenario has written so far, including the installed updater. run() calls build() and
    // install() again, but build() returns early and install() writes the same bytes.
    const std::map<std::string, std::string> before = snapshot();
    run({"-h"});
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_NE(result.out.find("updater [-h][-g][-v vol]\n -g: for group update\n"
                              " -v: specify an avaible volume for upgrade task.\n"),
              std::string::npos)
        << dump();
    EXPECT_EQ(progress(), std::vector<std::string>{"A:0"});
    EXPECT_EQ(log_lines(), std::vector<std::string>{"Start of the update..."});
    std::map<std::string, std::string> after = snapshot();
    // The only changes "-h" may leave are the update log and the two directories created to hold
    // it.
    for (const char *logPath : {kLogFile, "/var/log", "/var"}) {
        after.erase(logPath);
    }
    EXPECT_EQ(after, before);
    // The erase above hides nothing: "/var" did not exist before the run, so the run created both
    // log directories.
    EXPECT_FALSE(before.contains("/var"));
    // An empty journal means no simulated flash, buffer or network operation took place.
    EXPECT_TRUE(sim_journal(sb()).empty()) << dump();
}

// "name" becomes the test instance's name, and "message" is a line that must appear in the system
// log.
struct BadOptionCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

class UpdaterBadOption : public UpdaterScenario, public ::testing::WithParamInterface<BadOptionCase> {};

TEST_P(UpdaterBadOption, EndsWithMinusOne)
{
    run(GetParam().args);
    // The updater ends with -1, and an exit status keeps only 8 bits, so the shell sees 255.
    EXPECT_EQ(result.status, 255) << dump();
    EXPECT_TRUE(logged(GetParam().message)) << dump();
    // Each failure record holds the negated exit code: -(-1) gives "A:1", just as code 3 gives
    // "A:-3".
    EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:1"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Start of the update...",
                                                     "Failed to accomplish the update! (errno = -1)"}));
    EXPECT_TRUE(logged("Failed to accomplish the update! (errno = -1)"));
    EXPECT_TRUE(sim_journal(sb()).empty()) << dump();
}

INSTANTIATE_TEST_SUITE_P(
    Options, UpdaterBadOption,
    ::testing::Values(BadOptionCase{"unknown", {"-x"}, "updater: invalid option [x]"},
                      BadOptionCase{"unknown_after_good", {"-g", "-q"}, "updater: invalid option [q]"},
                      BadOptionCase{"volume_without_argument", {"-v"}, "updater: invalid option for -v [mount_point]"}),
    [](const ::testing::TestParamInfo<BadOptionCase> &param) { return std::string(param.param.name); });

TEST_F(UpdaterCommandLine, HelpStopsOptionProcessing)
{
    // "-h" ends the run with status 0 before "-x" is read, so no complaint about "-x" is logged.
    run({"-h", "-x"});
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_FALSE(logged("updater: invalid option [x]"));
}

// argv[0] "updater" has no directory part, so the updater works on the volume given with "-v". The
// archive and the removed backup must both be on /volume2.
TEST_F(UpdaterCommandLine, NoSlashInProgramNameUsesVolume)
{
    appliance.volumes = {"/volume1", "/volume2"};
    package.volume = "/volume2";
    package.hda1_tgz = "archive";
    build();
    install("/usr/sbin/updater");
    run({"-v", "/volume2"}, "updater", "/usr/sbin");
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_EQ(sb().read("/volume2/KivoUpgrade.tar.gz"), "archive");
    EXPECT_FALSE(sb().exists("/volume2/upd@te/b@ckup"));
    EXPECT_TRUE(logged("szCmd=[/bin/rm -rf /volume2/upd@te/b@ckup]")) << dump();
}

// /volume9 is not one of the appliance's volumes, so chdir fails with errno 2 and the run ends
// with 3, written as the record "A:-3".
TEST_F(UpdaterCommandLine, MissingWorkingDirectoryEndsWith3)
{
    build();
    install("/usr/sbin/updater");
    run({"-v", "/volume9"}, "updater", "/usr/sbin");
    EXPECT_EQ(result.status, 3) << dump();
    EXPECT_TRUE(logged_around("main(", "): fail to chdir, errno = 2")) << dump();
    EXPECT_EQ(progress(), (std::vector<std::string>{"A:0", "A:-3"}));
    EXPECT_EQ(log_lines().back(), "Failed to accomplish the update! (errno = 3)");
}

TEST_F(UpdaterCommandLine, OverLongVolumeIsCutTo31Characters)
{
    // The cut name is "/" plus 30 characters, 31 in all. The updater keeps only the first 31
    // characters of "-v", which gives exactly this existing volume.
    const std::string cut = "/" + std::string(30, 'v');
    appliance.volumes = {"/volume1", cut};
    package.volume = cut;
    build();
    install("/usr/sbin/updater");
    run({"-v", cut + "wxyz/more"}, "updater", "/usr/sbin");
    EXPECT_EQ(result.status, 0) << dump();
    EXPECT_TRUE(logged("szCmd=[/bin/rm -rf " + cut + "/upd@te/b@ckup]")) << dump();
}

TEST_F(UpdaterCommandLine, OverLongProgramDirectoryIsCutNotOverrun)
{
    std::string dir;
    // Each pass adds "/" and 60 letters, so the directory is 5 × 61 = 305 characters long, and 313
    // with "/updater".
    for (int i = 0; i < 5; ++i) {
        dir += "/" + std::string(60, static_cast<char>('a' + i));
    }
    build();
    install(dir + "/updater");
    run({}, dir + "/updater");
    EXPECT_EQ(result.status, 3) << dump();
    // The too-long path only makes the chdir fail, giving status 3; the process is not killed by a
    // signal.
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(last_progress(), "A:-3");
}

}  // namespace
