/* Run state of one update and the driver's own steps: progress, messages,
 * update log, command execution, package analysis and the migration plan.
 * The state is written early in a run (options, model class, analysis) and
 * read by the flash and migration steps. */
#ifndef UPDATER_UPDATER_H
#define UPDATER_UPDATER_H

#include <stdint.h>

#include <sdk/error.h>

#include "flash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed places and texts of a run. */
#define UPDT_PROGRESS_FILE "/tmp/update.progress"
#define UPDT_MESSAGE_FILE "/tmp/update.message"
#define UPDT_LOG_FILE "/var/log/kivoupdate.log"
#define UPDT_DEFAULT_VOLUME "/volume1"
#define UPDT_WORKDIR_NAME "upd@te"
#define UPDT_VERSION_FILE "VERSION"
#define UPDT_HDA1_FILE "hda1.tgz"
#define UPDT_HDA1_TARGET "KivoUpgrade.tar.gz"
#define UPDT_INITRD_DIR "/initrd"
#define UPDT_MSG_KEY "extramsg"
#define UPDT_MSG_REBOOT_NOW "Please reboot the system and upgrade immediately."
#define UPDT_MSG_UPTIME "To perform upgrade task, you have to REBOOT your Storalis first."
#define UPDT_MSG_NO_SPACE \
    "System volume is insufficient to extract upgrade patch, please backup all files and restore to factory default."
#define UPDT_MSG_COMPLETED "Congratulation!! The update has been completed!!"

enum {
    UPDT_VOLUME_SIZE = 32,
    UPDT_WORKDIR_SIZE = 256,
    UPDT_DEV_SIZE = 10,
};

/* Exit codes of a run (the process status; -1 shows as 255). */
enum {
    UPDT_OK = 0,
    UPDT_ERR_OPTION = -1,
    UPDT_ERR_OPEN_CWD = 1,
    UPDT_ERR_RETURN_CWD = 2,
    UPDT_ERR_CHDIR = 3,
    UPDT_ERR_OLD_VERSION = 6,
    UPDT_ERR_NEW_VERSION = 7,
    UPDT_ERR_OLD_UNIQUE = 8,
    UPDT_ERR_NEW_UNIQUE = 9,
    UPDT_ERR_NOT_NEWER = 10,
    UPDT_ERR_PLATFORM = 12,
    UPDT_ERR_OLD_MAJOR = 13,
    UPDT_ERR_BACKUP = 15,
    UPDT_ERR_NO_SPACE = 16,
    UPDT_ERR_CONFIG = 17,
    UPDT_ERR_PART_INFO = 18,
    UPDT_ERR_PATCH_INFO = 19,
    UPDT_ERR_PATCH = 20,
    UPDT_ERR_FTP_PORTS = 21,
    UPDT_ERR_DEFAULTFS = 22,
    UPDT_ERR_MTD_BUFFER = 23,
    UPDT_ERR_UPTIME = 24,
};

/* Partition name to device, one row per partition of the model; the row
 * after the last is all null. */
typedef struct {
    const char *name;
    const char *device;
} UPDT_NAME_DEVICE;

/* Photo database bit set (old builds 401-424 and 401-481). */
enum { UPDT_PHOTO_BIT1 = 0x1, UPDT_PHOTO_BIT2 = 0x2 };

/* Due flags of the migration steps: 0 at start, set once by the analysis,
 * never cleared. */
typedef struct {
    int fisRecovery;          /* FIS directory recovery (junior, build 284) */
    int savedConfig;          /* step f: save /writeable configs to the volume */
    int rmRcAtalk;            /* B <= 107 */
    int rmPapdConf;           /* B <= 210 */
    int ftpUserGroup;         /* B <= 229 */
    int rmProfile;            /* B <= 250 */
    int rmJumboFrame;         /* B <= 251 */
    int mtuValueRewrite;      /* B <= 308 */
    int rsyncdConf;           /* B <= 483 */
    int mtuValueToEth0;       /* B <= 547 */
    int rsyncdSecrets;        /* B <= 552 */
    int smmspGroup;           /* B <= 555 */
    int ftpPassivePortRange;  /* B <= 659 */
    int usbBackup;            /* B <= 681 and no /etc/kivolocalbkp.conf */
    int photoPermissions;     /* B <= 702 */
    int userHome;             /* B <= 770 */
    int userConf;             /* B <= 770 */
    int netBackup;            /* B <= 770 */
    int mailAccounts;         /* B <= 775 */
    int codePages;            /* B <= 807 */
    int bond0Mtu;             /* B <= 865, only bond0, no bond0_mtu yet */
    int ftpWriteOnly;         /* B <= 867 */
    int photoDb;              /* UPDT_PHOTO_BIT1 | UPDT_PHOTO_BIT2 */
    int dropMediaDb;          /* B <= 867 */
    int dumpDatabases;        /* B <= 882 */
    int removeAlb;            /* B <= 886 */
    int ftpBlockToAutoBlock;  /* B <= 886 */
    int squeezeCenter;        /* B <= 887 */
    int removeEventTest;      /* B <= 902 */
} UPDT_DUE_FLAGS;

/* ---- Run state ---- */
extern char gszVolume[UPDT_VOLUME_SIZE];      /* "/volume1" or -v */
extern char gszWorkDir[UPDT_WORKDIR_SIZE];    /* absolute, after the chdir */
extern char gszDevMtdPartition[UPDT_DEV_SIZE];/* FIS directory device */
extern int gblJunior;
extern int gblNoInitrd;
extern int gblGroupUpdate;
extern int gblMtdBuffer;                      /* starts at 1 */
extern UPDT_DUE_FLAGS gUpdtDue;
extern UPDT_PATCH_INFO gPatchInfo[UPDT_MAX_PATCH_ROWS + 1]; /* last row all zero */
extern UPDT_NAME_DEVICE gNameDevice[UPDT_MAX_PATCH_ROWS + 1];
extern int gnPatchInfo;                       /* rows of the plan */
extern char gchProgress;                      /* 'A', 'P', 'C', 'R' */

/* Copies the junior (1) or normal (0) model tables into the run state and
 * sets gszDevMtdPartition and gblJunior. */
void UPDTSelectModel(int junior);

/* ---- Driver (updater.cpp) ---- */
/* The whole run: returns the exit code. */
int UPDTMain(int argc, char *argv[]);
/* 1 for the junior model class, else 0. */
int KIVOIsJunior(void);
/* 1 when the kernel reports the single-device flash layout, else 0. */
int UPDTIsMSysLayout(void);
/* Prints the one-line banner of -h. */
void UPDTPrintBanner(void);
/* Returns to the starting directory fd: code, or 2 when that fails. */
int UPDTReturnToStart(int fd, int code);
/* Logs the partition count and one line per FIS record of the listing. */
void UPDTLogPartitionListing(const FIS_DIR_ENTRY *listing, int records);
/* Moves "hda1.tgz" of the working directory, when there, to the volume as
 * "KivoUpgrade.tar.gz"; a failure is logged under caller's name. */
void UPDTMovePackageArchive(const char *caller);
/* Removes the "b@ckup" directory of the working directory (result ignored). */
void UPDTRemoveBackupDir(void);

/* ---- Progress, messages, update log ---- */
/* Writes "%c:%d:      " over the start of the progress file; 0, -1, -2, -3. */
int UPDTSetProgress(char letter, int value);
/* Overwrites path from offset 0 under an exclusive flock. 0; -1 cannot open;
 * -2 lock not obtained; -3 write failed. */
int UPDTWriteLockedFile(const char *path, const char *text, int wait);
/* Sets "extramsg" in the message file; 1 or -1. */
int UPDTSetExtraMsg(const char *text);
/* Empties the update log when it is over 10000 bytes. */
void UPDTLogRotate(void);
/* Appends "<time stamp>\t<message>" to the update log. */
void UPDTLog(const char *message);
/* Runs command through the shell: 0 on exit status 0, else -1 (logged). */
int UPDTExecute(const char *command);
/* Runs argv[0] with the NULL-terminated argument vector, without a shell
 * (for command lines that carry outside input). Same result and logging
 * as UPDTExecute. */
int UPDTExecuteArgv(const char *const argv[]);

/* ---- Analysis ---- */
/* 0 when the package may be applied, else the refusal exit code. */
int ErrUPDTIAnalyze_WholeSystem(void);
/* Size in sectors of partition part of disk from "/sbin/sfdisk -l -uS -N";
 * start sector and id are optional outputs. -1 on failure. */
long long RCPartitionConfigs(int part, const char *disk, unsigned long *start, unsigned int *id);
/* 1 when the system partition has room for neededKB (+10 MiB), else 0. */
int UPDTCheckSpace(long long neededKB);
/* 1 when the system partition of sizeSectors will be grown, else 0. */
int UPDTWillResize(unsigned long long sizeSectors);

/* ---- Migration plan ---- */
/* Sets the build-number gated due flags for old build number build.
 * usbBackupConfExists: /etc/kivolocalbkp.conf exists; bond0Only: the bond0
 * condition of the bond0_mtu gate holds. */
void UPDTSetDueFlags(UPDT_DUE_FLAGS *due, int build, int usbBackupConfExists, int bond0Only);
/* 1 when bond0 is the only interface and /etc/kivoinfo.conf has no bond0_mtu. */
int UPDTIsBond0OnlyWithoutMtu(void);
/* Pre-flash steps 1-8 in order: 0, or exit code 20 or 21. */
int UPDTRunPreFlashSteps(void);
/* Post-flash steps 9-11: 0, or 17 when UPDTUpdateConfig returned -1. */
int UPDTRunPostFlashSteps(void);
/* Post-flash configuration steps; every step runs. 0 or -1. */
int UPDTUpdateConfig(void);

/* Removal steps: unlink, ENOENT counts as success. */
int UPDTRemoveFile(const char *path);
/* Step f: save the /writeable configuration to the update volume. 0 or -1. */
int UPDTSaveWriteableConfig(const char *volume);
/* The two crontab clean-ups; failures are only logged. */
void UPDTCleanCrontab(void);
/* Step p for one pair: replace a regular package file by a link to the system file. */
void UPDTLinkSqueezeCenterFile(const char *packageFile, const char *systemFile, const char *label);

/* Source name in the program's own "%s:%d" messages. */
#define UPDT_SOURCE "updater"
/* "updater:<line> <text>" */
#define UPDT_LOG_AT(priority, fmt, ...) \
    SLIBLog((priority), "%s:%d " fmt, UPDT_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
/* "updater:<line>(<function>) <text>" */
#define UPDT_LOG_AT_FN(priority, fmt, ...) \
    SLIBLog((priority), "%s:%d(%s) " fmt, UPDT_SOURCE, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)
/* "updater(<line>) <text>" */
#define UPDT_LOG_SRC(priority, fmt, ...) \
    SLIBLog((priority), "%s(%d) " fmt, UPDT_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

#ifdef __cplusplus
}
#endif

#endif
