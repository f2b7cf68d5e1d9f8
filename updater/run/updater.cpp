/*
 * Drives one update run. It resets the shared run state, parses -h, -g and -v, picks the model
 * class and enters the work directory. Then it analyses the system, prepares the kernel, runs the
 * pre-flash steps, writes the flash and runs the post-flash migration. Only this file writes the
 * run state, through UPDTDriverState. Run holds what the exit path must undo: the starting
 * directory descriptor and an eth0 MTU to restore. Every exit except -h goes through ReportEnd,
 * which logs a failure, restores the MTU and writes the negated exit code as progress.
 */
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sdk/conf.h>
#include <sdk/internal/toolkit.h>
#include <sdk/kernel.h>
#include <sdk/net.h>
#include <sdk/raid.h>

#include "analysis/analysis.h"
#include "run/run.h"
#include "updater.h"

namespace {

// The driver's messages name "main", where the run lives.
constexpr const char *kName = "main";

// The longest uptime allowed before a normal-class system that has an initrd must reboot first;
// 301 seconds fails with UPDT_ERR_UPTIME (24).
constexpr long kMaxUptimeSeconds = 300;
constexpr const char *kMtuInterface = "eth0";
constexpr const char *kForcedMtu = "1500";

// What the exit path has to undo or report.
struct Run {
    // Opened on the directory the program was started in; UPDTReturnToStart goes back there before
    // the end is reported.
    slib::Fd startDir;
    // Set only after ForceEth0Mtu changed the MTU, and savedMtu then holds the old value that
    // ReportEnd puts back.
    bool restoreMtu = false;
    char savedMtu[16] = "";
};

UPDT_RUN_STATE &State()
{
    return *UPDTDriverState();
}

void SetProgress(char letter, int value)
{
    UPDTSetPhase(&State().progress, letter, value);
}

void PrintUsage()
{
    UPDTPrintBanner();
    fputs("updater [-h][-g][-v vol]\n", stdout);
    fputs(" -g: for group update\n", stdout);
    fputs(" -v: specify an avaible volume for upgrade task.\n", stdout);
    fflush(stdout);
}

enum class Options { Run, Help, Invalid };

Options ParseOptions(int argc, char *argv[])
{
    optind = 0;  // full re-initialisation of getopt
    opterr = 0;
    int option = 0;
    // The leading colon makes getopt return ':' for a -v without an argument instead of '?', so
    // the two errors are logged apart.
    while ((option = getopt(argc, argv, ":hgv:")) != -1) {
        switch (option) {
        case 'h':
            // -h ends parsing at once; options after it are ignored, and main returns UPDT_OK
            // without ReportEnd.
            PrintUsage();
            return Options::Help;
        case 'g':
            State().groupUpdate = 1;
            break;
        case 'v':
            // The volume buffer keeps 31 characters; a longer path is cut.
            snprintf(State().volume, sizeof(State().volume), "%s", optarg);
            break;
        case ':':
            SLIBLog(LOG_ERR, "updater: invalid option for -v [mount_point]\n");
            return Options::Invalid;
        default:
            SLIBLog(LOG_ERR, "updater: invalid option [%c]\n", optopt);
            return Options::Invalid;
        }
    }
    return Options::Run;
}

void DecideModel()
{
    if (KIVOIsJunior() == 1) {
        UPDTSelectModel(1);
        SLIBLog(LOG_ERR, "This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    } else {
        UPDTSelectModel(0);
        SLIBLog(LOG_ERR, "This is not junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    }
}

// The package lies beside the program, or in "upd@te" of the volume when the
// program was started through the search path.
void ChooseWorkDir(const char *argv0)
{
    char(&workDir)[UPDT_WORKDIR_SIZE] = State().workDir;
    const char *slash = strrchr(argv0, '/');
    // For example, argv0 "updater" from the search path with volume "/volume1" gives
    // "/volume1/upd@te", "/volume1/pkg/updater" gives "/volume1/pkg", and "/updater" gives "/".
    if (slash == nullptr) {
        snprintf(workDir, sizeof(workDir), "%s/%s", State().volume, UPDT_WORKDIR_NAME);
        return;
    }
    const size_t length = static_cast<size_t>(slash - argv0);
    if (length == 0) {
        snprintf(workDir, sizeof(workDir), "/");
        return;
    }
    // A directory longer than the buffer is cut rather than overrun.
    const int shown = static_cast<int>(length < sizeof(workDir) ? length : sizeof(workDir) - 1);
    snprintf(workDir, sizeof(workDir), "%.*s", shown, argv0);
}

int EnterWorkDir(const char *argv0)
{
    ChooseWorkDir(argv0);
    // The chosen path may be relative to the start directory, so getcwd then replaces it with the
    // absolute form that the other rooms read.
    if (chdir(State().workDir) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to chdir, errno = %d", errno);
        return UPDT_ERR_CHDIR;
    }
    char absolute[UPDT_WORKDIR_SIZE];
    if (getcwd(absolute, sizeof(absolute)) == nullptr) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get current directory, errno = %d", errno);
        return UPDT_ERR_CHDIR;
    }
    snprintf(State().workDir, sizeof(State().workDir), "%s", absolute);
    return UPDT_OK;
}

// Gigabit ports run at 1500 during the flash write; the old MTU comes back at exit.
void ForceEth0Mtu(Run &run)
{
    char support[8];
    // The MTU is forced only when supportMTU is "yes" in any case. A missing eth0_mtu, or one
    // already at 1500, leaves the MTU alone.
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "supportMTU", support, sizeof(support), 0) <= 0 ||
        strcasecmp(support, "yes") != 0) {
        return;
    }
    char mtu[sizeof(run.savedMtu)];
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "eth0_mtu", mtu, sizeof(mtu), 0) <= 0 ||
        strcmp(mtu, kForcedMtu) == 0) {
        return;
    }
    // The old value is kept only when the change succeeded, so ReportEnd never restores an MTU
    // that was not replaced.
    if (KIVONetSetMTUValue(kForcedMtu, kMtuInterface) == 0) {
        run.restoreMtu = true;
        snprintf(run.savedMtu, sizeof(run.savedMtu), "%s", mtu);
    }
}

int PrepareKernel(Run &run)
{
    // With the MTD buffer on, the uptime check is skipped. ENOSYS is logged but not fatal; any
    // other error asks for a reboot and ends the run with UPDT_ERR_MTD_BUFFER.
    if (State().mtdBuffer) {
        ForceEth0Mtu(run);
        if (KernelMtdBuffer(1) != 0) {
            const int err = errno;
            SLIB_LOG_AS(kName, LOG_ERR, "fail to malloc mtd driver buffer, error = %d", err);
            if (err != ENOSYS) {
                UPDTSetExtraMsg(UPDT_MSG_REBOOT_NOW);
                return UPDT_ERR_MTD_BUFFER;
            }
        }
        return UPDT_OK;
    }
    // A failed uptime read counts as too long, the same as an uptime over 300 seconds.
    if (!State().junior && !State().noInitrd) {
        long uptime = 0;
        if (KernelUptime(&uptime) != 0 || uptime > kMaxUptimeSeconds) {
            SLIB_LOG_AS(kName, LOG_ERR, "system up for %ld seconds, a reboot is needed first", uptime);
            UPDTSetExtraMsg(UPDT_MSG_UPTIME);
            return UPDT_ERR_UPTIME;
        }
    }
    return UPDT_OK;
}

// After the write: the configuration migration, unless a group update.
int AfterWrite(char *letter)
{
    // This is passed to UPDTFlashFis as the after-write callback. A group update only moves the
    // progress from C 0 to C 100.
    UPDTSetPhase(letter, 'C', 0);
    if (!State().groupUpdate) {
        if (const int code = UPDTRunPostFlashSteps(); code != UPDT_OK) {
            return code;
        }
    }
    UPDTSetPhase(letter, 'C', 100);
    return UPDT_OK;
}

void MarkNormalShutdown()
{
    // Fixed commands; their results do not change the outcome of the update.
    if (State().noInitrd) {
        (void)system(KIVOConfSupportRAID() ? "mount /dev/md0 /tmpRoot" : "mount /dev/hda1 /tmpRoot");
        (void)system("touch /tmpRoot/.NormalShutdown");
    } else {
        (void)system("touch /.NormalShutdown");
    }
}

// The flash sequence has rolled back a failed write; both ends drop the backup.
void FinishFlash(int code)
{
    // On success, the archive is moved, the shutdown is marked normal and the progress becomes R
    // 0. Success, UPDT_ERR_PATCH and UPDT_ERR_CONFIG drop the backup directory; any other code
    // keeps it.
    if (code == UPDT_OK) {
        UPDTMovePackageArchive(kName);
        MarkNormalShutdown();
        SetProgress('R', 0);
        SLIBLog(LOG_ERR, "%s", UPDT_MSG_COMPLETED);
        UPDTLog(UPDT_MSG_COMPLETED);
    } else if (code != UPDT_ERR_PATCH && code != UPDT_ERR_CONFIG) {
        return;
    }
    UPDTRemoveBackupDir();
}

int UpdateSystem(Run &run)
{
    if (!State().groupUpdate) {
        UPDT_FINDINGS findings{};
        // The findings are stored before the code is checked, so mtdBuffer and the due flags come
        // from the analysis whatever it returned. A group update keeps the values from
        // UPDTResetState.
        const int code = ErrUPDTIAnalyze_WholeSystem(&findings);
        State().mtdBuffer = findings.mtdBuffer;
        State().due = findings.due;
        if (code != UPDT_OK) {
            SLIB_LOG_AS(kName, LOG_ERR, "fail to analyze, error = %d", code);
            return code;
        }
        SetProgress('A', 100);
    }
    if (const int code = PrepareKernel(run); code != UPDT_OK) {
        return code;
    }
    // The MSys layout takes its own update path, and the pre-flash steps, the flash write and
    // FinishFlash are skipped.
    if (UPDTIsMSysLayout() == 1) {
        return UPDTMSysUpdate(&State().progress);
    }
    if (!State().groupUpdate) {
        if (const int code = UPDTRunPreFlashSteps(); code != UPDT_OK) {
            return code;
        }
    }
    const int code = UPDTFlashFis(&State().progress, AfterWrite);
    FinishFlash(code);
    return code;
}

void ReleaseKernel()
{
    // The buffer is freed only when mtdBuffer is set, the same condition under which PrepareKernel
    // asked for it.
    if (State().mtdBuffer && KernelMtdBuffer(0) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to free mtd driver buffer, error = %d", errno);
    }
}

void ReportEnd(Run &run, int code)
{
    if (code != UPDT_OK) {
        char line[64];
        snprintf(line, sizeof(line), "Failed to accomplish the update! (errno = %d)", code);
        SLIBLog(LOG_ERR, "%s", line);
        UPDTLog(line);
    }
    if (run.restoreMtu) {
        KIVONetSetMTUValue(run.savedMtu, kMtuInterface);
    }
    // For example, UPDT_ERR_NO_SPACE (16) writes -16 under the current phase letter, while success
    // writes 0.
    UPDTSetProgress(State().progress, -code);
}

}  // namespace

extern "C" int UPDTMain(int argc, char *argv[])
{
    SLIB_LOG_AS(kName, LOG_ERR, "Start of the updater...");
    // The reset comes first, because option parsing and model selection write into the state it
    // sets up.
    UPDTResetState();
    UPDTSetProgress('A', 0);
    UPDTLogRotate();
    UPDTLog("Start of the update...");

    Run run;
    switch (ParseOptions(argc, argv)) {
    case Options::Help:
        return UPDT_OK;
    case Options::Invalid:
        ReportEnd(run, UPDT_ERR_OPTION);
        return UPDT_ERR_OPTION;
    case Options::Run:
        break;
    }
    DecideModel();
    // Without /initrd, noInitrd lifts the uptime limit and sends the normal-shutdown marker to
    // /tmpRoot.
    if (access(UPDT_INITRD_DIR, F_OK) != 0) {
        State().noInitrd = 1;
    }
    // Opened before the chdir in EnterWorkDir so that the exit path can return to the starting
    // directory.
    run.startDir.reset(open(".", O_RDONLY | O_CLOEXEC));
    if (!run.startDir.valid()) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to open current directory. errno=%d", errno);
        ReportEnd(run, UPDT_ERR_OPEN_CWD);
        return UPDT_ERR_OPEN_CWD;
    }
    // An empty argv0 has no slash, so the volume's upd@te directory is used.
    int code = EnterWorkDir(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    if (code == UPDT_OK) {
        SetProgress('A', 10);
        constexpr int kOutOfMemory = -1;
        // A result of -1 from the guarded call is logged as a memory failure and reported as
        // UPDT_ERR_NO_SPACE (16).
        code = SLIB_NO_THROW(kOutOfMemory, [&] { return UpdateSystem(run); });
        if (code == kOutOfMemory) {
            SLIB_LOG_AS(kName, LOG_ERR, "malloc fail, errno = %d", ENOMEM);
            code = UPDT_ERR_NO_SPACE;
        }
    }
    // Runs on every path past the descriptor check, even when EnterWorkDir failed.
    ReleaseKernel();
    // Returning to the start directory can replace the code with UPDT_ERR_RETURN_CWD (2).
    code = UPDTReturnToStart(run.startDir.get(), code);
    run.startDir.reset();
    ReportEnd(run, code);
    return code;
}
