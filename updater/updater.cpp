/*
 * Drives one whole firmware update from UPDTMain: it parses options, picks the partition model,
 * enters the package directory, then UpdateSystem analyses, prepares the kernel and either hands
 * off to the MSys path or plans, backs up and writes the partitions before FinishFlash moves the
 * archive or rolls back. A Run value carries what the exit path has to undo: the start directory
 * descriptor, the malloc'd partition listing and the eth0 MTU to restore. SetProgress keeps the
 * phase letter in gchProgress so ReportEnd can write the last record as that letter with the
 * negated exit code. Every path except -h ends in ReportEnd.
 */
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <sdk/conf.h>
#include <sdk/kernel.h>
#include <sdk/mtd.h>
#include <sdk/net.h>
#include <sdk/raid.h>

#include "updater.h"
#include "updt_raii.h"

// The driver's messages name "main", where the run lives.
#define MAIN_LOG(fmt, ...) SLIBLog(LOG_ERR, "%s(%d): " fmt, "main", __LINE__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

// PrepareKernel refuses to flash past this many seconds of uptime, on the path without the MTD
// buffer, for a non-junior unit that has an initrd.
constexpr long kMaxUptimeSeconds = 300;
constexpr const char *kMtuInterface = "eth0";
// Compared as text with the current value, so an MTU already at "1500" is left alone and nothing
// is marked for restoring.
constexpr const char *kForcedMtu = "1500";

// Lets unique_ptr own the listing block from malloc and give it back with free.
struct FreeDeleter {
    void operator()(void *block) const { free(block); }
};

// What the exit path has to undo or report.
struct Run {
    // Opened before the chdir into the work directory, so UPDTReturnToStart can come back to where
    // the run began.
    UpdtFd startDir;
    // Filled by ReadListing; it stays alive through a rollback in FinishFlash and is freed in
    // UPDTMain after ReleaseKernel.
    std::unique_ptr<FIS_DIR_ENTRY, FreeDeleter> listing;
    // Record count from the second listing query, passed with the listing to the plan, backup,
    // patch and rollback calls.
    int records = 0;
    // Set only when the MTU change succeeded, so ReportEnd restores nothing it did not change.
    bool restoreMtu = false;
    char savedMtu[16] = "";
};

// The letter kept in gchProgress is the phase ReportEnd writes at the end, so the final record
// names the phase the run stopped in.
void SetProgress(char letter, int value)
{
    gchProgress = letter;
    UPDTSetProgress(letter, value);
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
    // An optind of 0 makes glibc reset getopt completely, needed because UPDTMain may run more
    // than once in one process.
    optind = 0;  // full re-initialisation of getopt
    // With opterr 0 and the leading ':' in the option string, getopt prints nothing itself and
    // returns ':' for a -v without argument, which gets its own message.
    opterr = 0;
    int option = 0;
    while ((option = getopt(argc, argv, ":hgv:")) != -1) {
        switch (option) {
        case 'h':
            PrintUsage();
            return Options::Help;
        case 'g':
            // Group update skips the analysis, the backup, the pre- and post-flash steps and the
            // rollback in FinishFlash.
            gblGroupUpdate = 1;
            break;
        case 'v':
            // The volume buffer keeps 31 characters; a longer path is cut.
            snprintf(gszVolume, sizeof(gszVolume), "%s", optarg);
            break;
        case ':':
            SLIBLog(LOG_ERR, "updater: invalid option for -v [mount_point]\n");
            return Options::Invalid;
        // Options are handled in order, so -h wins only when it comes before an unknown option.
        default:
            SLIBLog(LOG_ERR, "updater: invalid option [%c]\n", optopt);
            return Options::Invalid;
        }
    }
    return Options::Run;
}

void DecideModel()
{
    // Only a result of exactly 1 picks the junior model; any other value picks the normal one.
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
    // Worked cases: "/usr/sbin/updater" gives "/usr/sbin", "updater" gives the volume's work
    // directory, and "/updater" gives "/".
    const char *slash = strrchr(argv0, '/');
    if (slash == nullptr) {
        snprintf(gszWorkDir, sizeof(gszWorkDir), "%s/%s", gszVolume, UPDT_WORKDIR_NAME);
        return;
    }
    // Characters before the last slash: 9 for "/usr/sbin/updater".
    const size_t length = static_cast<size_t>(slash - argv0);
    // A program in the root directory would leave an empty path, so "/" is used instead.
    if (length == 0) {
        snprintf(gszWorkDir, sizeof(gszWorkDir), "/");
        return;
    }
    // A directory longer than the buffer is cut rather than overrun.
    const int shown = static_cast<int>(length < sizeof(gszWorkDir) ? length : sizeof(gszWorkDir) - 1);
    snprintf(gszWorkDir, sizeof(gszWorkDir), "%.*s", shown, argv0);
}

int EnterWorkDir(const char *argv0)
{
    ChooseWorkDir(argv0);
    if (chdir(gszWorkDir) != 0) {
        MAIN_LOG("fail to chdir, errno = %d", errno);
        return UPDT_ERR_CHDIR;
    }
    char absolute[UPDT_WORKDIR_SIZE];
    // getcwd turns a relative start such as "./updater" (work directory ".") into an absolute
    // path, so paths built later from gszWorkDir no longer depend on the current directory.
    if (getcwd(absolute, sizeof(absolute)) == nullptr) {
        MAIN_LOG("fail to get current directory, errno = %d", errno);
        return UPDT_ERR_CHDIR;
    }
    snprintf(gszWorkDir, sizeof(gszWorkDir), "%s", absolute);
    return UPDT_OK;
}

// Gigabit ports run at 1500 during the flash write; the old MTU comes back at exit.
void ForceEth0Mtu(Run &run)
{
    char support[8];
    // Nothing changes unless the defaults say supportMTU is yes, in any letter case, and the
    // current eth0_mtu can be read and differs from 1500.
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "supportMTU", support, sizeof(support), 0) <= 0 ||
        strcasecmp(support, "yes") != 0) {
        return;
    }
    char mtu[sizeof(run.savedMtu)];
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "eth0_mtu", mtu, sizeof(mtu), 0) <= 0 ||
        strcmp(mtu, kForcedMtu) == 0) {
        return;
    }
    if (KIVONetSetMTUValue(kForcedMtu, kMtuInterface) == 0) {
        run.restoreMtu = true;
        snprintf(run.savedMtu, sizeof(run.savedMtu), "%s", mtu);
    }
}

int PrepareKernel(Run &run)
{
    // With the MTD buffer the uptime check is skipped; the MTU is forced before the buffer is
    // requested, so even a failed request leaves the MTU for ReportEnd to restore.
    if (gblMtdBuffer) {
        ForceEth0Mtu(run);
        if (KernelMtdBuffer(1) != 0) {
            const int err = errno;
            MAIN_LOG("fail to malloc mtd driver buffer, error = %d", err);
            // ENOSYS is tolerated and the run goes on without the buffer; any other error ends the
            // run with the reboot-now message.
            if (err != ENOSYS) {
                UPDTSetExtraMsg(UPDT_MSG_REBOOT_NOW);
                return UPDT_ERR_MTD_BUFFER;
            }
        }
        return UPDT_OK;
    }
    if (!gblJunior && !gblNoInitrd) {
        long uptime = 0;
        // Failing to read the uptime counts as being up too long; 300 seconds passes, 301 does
        // not.
        if (KernelUptime(&uptime) != 0 || uptime > kMaxUptimeSeconds) {
            MAIN_LOG("system up for %ld seconds, a reboot is needed first", uptime);
            UPDTSetExtraMsg(UPDT_MSG_UPTIME);
            return UPDT_ERR_UPTIME;
        }
    }
    return UPDT_OK;
}

int ReadListing(Run &run)
{
    int bytes = 0;
    // Two queries: the first, with no buffer, reports the size in bytes; the second fills a block
    // of that size and returns the record count.
    if (KIVOMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &bytes) < 0) {
        MAIN_LOG("fail to get partition info");
        return UPDT_ERR_PART_INFO;
    }
    // An empty directory still gets a block, so the second query reports it.
    run.listing.reset(static_cast<FIS_DIR_ENTRY *>(malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1)));
    if (!run.listing) {
        MAIN_LOG("malloc fail, errno = %d", errno);
        return UPDT_ERR_NO_SPACE;
    }
    int filled = 0;
    const int records = KIVOMTDGetPartitionInfo(gszDevMtdPartition, run.listing.get(), bytes, &filled);
    if (records < 0) {
        MAIN_LOG("fail to get partition info");
        return UPDT_ERR_PART_INFO;
    }
    run.records = records;
    UPDTLogPartitionListing(run.listing.get(), records);
    return UPDT_OK;
}

// Plan, backup and write; the code tells the finish which path to take.
int FlashPartitions(Run &run)
{
    // Progress runs P 0, 10, 20, 60 and 100 through listing, plan, backup and write, then C 0 and
    // 100 around the post-flash steps.
    SetProgress('P', 0);
    if (const int code = ReadListing(run); code != UPDT_OK) {
        return code;
    }
    SetProgress('P', 10);
    if (UPDTInitPatchInfo(run.listing.get(), run.records) != 0) {
        MAIN_LOG("fail to initialize patch info ");
        return UPDT_ERR_PATCH_INFO;
    }
    SetProgress('P', 20);
    // A group update writes without a backup, and FinishFlash then skips the rollback as well.
    if (!gblGroupUpdate && UPDTBackupOldPartition(run.listing.get(), run.records) != 0) {
        MAIN_LOG("fail to backup old patch info ");
        return UPDT_ERR_BACKUP;
    }
    SetProgress('P', 60);
    if (UPDTDoPatch(run.listing.get(), run.records) != 0) {
        MAIN_LOG("fail to patch new binaries!!");
        return UPDT_ERR_PATCH;
    }
    MAIN_LOG("Turn on the reinstall library flag...!!");
    SetProgress('P', 100);
    SetProgress('C', 0);
    if (!gblGroupUpdate) {
        if (const int code = UPDTRunPostFlashSteps(); code != UPDT_OK) {
            return code;
        }
    }
    SetProgress('C', 100);
    return UPDT_OK;
}

// Without an initrd the marker goes onto the root file system mounted at /tmpRoot, from /dev/md0
// when RAID is supported and /dev/hda1 otherwise.
void MarkNormalShutdown()
{
    // Fixed commands; their results do not change the outcome of the update.
    if (gblNoInitrd) {
        (void)system(KIVOConfSupportRAID() ? "mount /dev/md0 /tmpRoot" : "mount /dev/hda1 /tmpRoot");
        (void)system("touch /tmpRoot/.NormalShutdown");
    } else {
        (void)system("touch /.NormalShutdown");
    }
}

// Only success and the patch or configuration errors reach the backup removal at the end; any
// other code returns at once and keeps the backup directory.
void FinishFlash(Run &run, int code)
{
    if (code == UPDT_OK) {
        // Success moves the package archive to the volume, writes the shutdown marker and sets
        // phase R.
        UPDTMovePackageArchive("main");
        MarkNormalShutdown();
        SetProgress('R', 0);
        SLIBLog(LOG_ERR, "%s", UPDT_MSG_COMPLETED);
        UPDTLog(UPDT_MSG_COMPLETED);
    } else if (code == UPDT_ERR_PATCH || code == UPDT_ERR_CONFIG) {
        if (!gblGroupUpdate) {
            // A failed rollback is only logged; the backup directory is still removed below.
            if (UPDTRollBack(run.listing.get(), run.records) != 0) {
                SLIBLog(LOG_ERR, "%s: UPDTRollBack() fail", "main");
            }
            MAIN_LOG("Turn on the reinstall library flag...!!");
        }
    } else {
        return;
    }
    UPDTRemoveBackupDir();
}

int UpdateSystem(Run &run)
{
    if (!gblGroupUpdate) {
        if (const int code = ErrUPDTIAnalyze_WholeSystem(); code != UPDT_OK) {
            MAIN_LOG("fail to analyze, error = %d", code);
            return code;
        }
        SetProgress('A', 100);
    }
    if (const int code = PrepareKernel(run); code != UPDT_OK) {
        return code;
    }
    // An MSys layout takes its own path: it gets the address of the phase letter to update, and
    // skips the pre-flash steps, FlashPartitions and FinishFlash.
    if (UPDTIsMSysLayout() == 1) {
        return UPDTMSysUpdate(&gchProgress);
    }
    if (!gblGroupUpdate) {
        if (const int code = UPDTRunPreFlashSteps(); code != UPDT_OK) {
            return code;
        }
    }
    const int code = FlashPartitions(run);
    FinishFlash(run, code);
    return code;
}

// Runs whether or not PrepareKernel got the buffer, or ran at all; a failed release is only
// logged.
void ReleaseKernel()
{
    if (gblMtdBuffer && KernelMtdBuffer(0) != 0) {
        MAIN_LOG("fail to free mtd driver buffer, error = %d", errno);
    }
}

// The last record is the phase letter with the negated code: success writes the letter with 0, and
// a code of 5 in phase P writes "P:-5:" and the padding.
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
    UPDTSetProgress(gchProgress, -code);
}

}  // namespace

extern "C" int UPDTMain(int argc, char *argv[])
{
    MAIN_LOG("Start of the updater...");
    gchProgress = 'A';
    // The progress record starts at A 0 before anything else, and the log is trimmed before this
    // run's first line goes into it.
    UPDTSetProgress('A', 0);
    UPDTLogRotate();
    UPDTLog("Start of the update...");
    // Set before parsing so that -v overrides it.
    snprintf(gszVolume, sizeof(gszVolume), "%s", UPDT_DEFAULT_VOLUME);

    Run run;
    switch (ParseOptions(argc, argv)) {
    case Options::Help:
        // Returns without ReportEnd, so the progress record stays at A 0.
        return UPDT_OK;
    case Options::Invalid:
        ReportEnd(run, UPDT_ERR_OPTION);
        return UPDT_ERR_OPTION;
    case Options::Run:
        break;
    }
    DecideModel();
    // A missing initrd directory changes the uptime check and where the shutdown marker is
    // written.
    if (access(UPDT_INITRD_DIR, F_OK) != 0) {
        gblNoInitrd = 1;
    }
    // O_CLOEXEC keeps this descriptor out of the commands the run starts later.
    run.startDir.reset(open(".", O_RDONLY | O_CLOEXEC));
    if (!run.startDir.valid()) {
        MAIN_LOG("fail to open current directory. errno=%d", errno);
        ReportEnd(run, UPDT_ERR_OPEN_CWD);
        return UPDT_ERR_OPEN_CWD;
    }
    // An empty argv[0] has no slash, so the volume's work directory is used.
    int code = EnterWorkDir(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    if (code == UPDT_OK) {
        SetProgress('A', 10);
        try {
            // An allocation failure anywhere in the update ends as UPDT_ERR_NO_SPACE instead of an
            // exception leaving UPDTMain.
            code = UpdateSystem(run);
        } catch (const std::bad_alloc &) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            MAIN_LOG("malloc fail, errno = %d", ENOMEM);
            code = UPDT_ERR_NO_SPACE;
        }
    }
    // Teardown runs in this order on every path past the directory step: kernel buffer, listing,
    // return to the start directory, close.
    ReleaseKernel();
    run.listing.reset();
    // If going back to the start directory fails, that error replaces the result, a success
    // included.
    code = UPDTReturnToStart(run.startDir.get(), code);
    run.startDir.reset();
    ReportEnd(run, code);
    return code;
}
