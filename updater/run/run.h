/* The run room: the state of one update run, progress, messages, update log,
 * command execution and the model class. The state is written by the driver
 * only (reset at the start of every run) and read by the other rooms. */
#ifndef UPDATER_RUN_RUN_H
#define UPDATER_RUN_RUN_H

#include <stdint.h>

#include <sdk/error.h>

#include "flash/flash.h"
#include "migrate/migrate.h"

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

/* Everything a run decides and the other rooms read. */
typedef struct {
    char volume[UPDT_VOLUME_SIZE];      /* "/volume1" or -v */
    char workDir[UPDT_WORKDIR_SIZE];    /* absolute, after the chdir */
    int junior;
    int noInitrd;
    int groupUpdate;
    int mtdBuffer;                      /* starts at 1 */
    UPDT_DUE_FLAGS due;
    UPDT_NAME_DEVICE nameDevice[UPDT_MAX_PATCH_ROWS + 1];
    int nPatchInfo;                     /* rows of the plan */
    char progress;                      /* 'A', 'P', 'C', 'R' */
} UPDT_RUN_STATE;

/* FIS directory device of the model class. */
extern char gszDevMtdPartition[UPDT_DEV_SIZE];

/* The run state, read by every room. */
const UPDT_RUN_STATE *UPDTState(void);
/* The same, writable: for the driver (and the tests that stand in for it). */
UPDT_RUN_STATE *UPDTDriverState(void);
/* Initial values of the state, the plan, gszDevMtdPartition and gEraseBlockSize. */
void UPDTResetState(void);
/* Plan rows, copied from the model table by the driver and completed by the
 * flash planning; the row after the last is all zero. */
UPDT_PATCH_INFO *UPDTPlanRows(void);

/* Copies the junior (1) or normal (0) model tables into the run state and
 * sets gszDevMtdPartition and the junior flag. */
void UPDTSelectModel(int junior);

/* ---- Driver's own steps ---- */
/* 1 for the junior model class, else 0. */
int KIVOIsJunior(void);
/* Prints the one-line banner of -h. */
void UPDTPrintBanner(void);
/* Returns to the starting directory fd: code, or 2 when that fails. */
int UPDTReturnToStart(int fd, int code);

/* ---- Progress, messages, update log ---- */
/* Writes "%c:%d:      " over the start of the progress file; 0, -1, -2, -3. */
int UPDTSetProgress(char letter, int value);
/* Sets the phase letter (kept by the caller in *letter) and writes its progress. */
void UPDTSetPhase(char *letter, char phase, int value);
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
/* Turns the wait status of command into 0 or -1, logging every failure
 * under function's name. */
int UPDTExecStatus(const char *function, const char *command, int status);

/* Source name in the program's own "%s:%d" messages. */
#define UPDT_SOURCE "updater"
/* "updater:<line> <text>" */
#define UPDT_LOG_AT(priority, fmt, ...) \
    SLIBLog((priority), "%s:%d " fmt, UPDT_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
/* "updater:<line>(<name>) <text>", name given once by the file */
#define UPDT_LOG_AT_AS(name, priority, fmt, ...) \
    SLIBLog((priority), "%s:%d(%s) " fmt, UPDT_SOURCE, __LINE__, (name)__VA_OPT__(, ) __VA_ARGS__)
/* "updater:<line>(<function>) <text>" */
#define UPDT_LOG_AT_FN(priority, fmt, ...) UPDT_LOG_AT_AS(__func__, (priority), fmt __VA_OPT__(, ) __VA_ARGS__)
/* "updater(<line>) <text>" */
#define UPDT_LOG_SRC(priority, fmt, ...) \
    SLIBLog((priority), "%s(%d) " fmt, UPDT_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

#ifdef __cplusplus
}
#endif

#endif
