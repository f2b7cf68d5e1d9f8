/* The migration room: which configuration steps an update owes the old
 * build, and the steps run before and after the flash write. */
#ifndef UPDATER_MIGRATE_MIGRATE_H
#define UPDATER_MIGRATE_MIGRATE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Photo database bit set (old builds 401-424 and 401-481). */
enum { UPDT_PHOTO_BIT1 = 0x1, UPDT_PHOTO_BIT2 = 0x2 };

/* Due flags of the migration steps: 0 at start, set once from the old build
 * found by the analysis, never cleared. The number is the last old build
 * that still needs the step. */
typedef struct {
    int fisRecovery;          /* FIS directory recovery (junior, build 284) */
    int savedConfig;          /* save the /writeable configuration to the volume */
    int rmRcAtalk;            /* 107 */
    int rmPapdConf;           /* 210 */
    int ftpUserGroup;         /* 229 */
    int rmProfile;            /* 250 */
    int rmJumboFrame;         /* 251 */
    int mtuValueRewrite;      /* 308 */
    int rsyncdConf;           /* 483 */
    int mtuValueToEth0;       /* 547 */
    int rsyncdSecrets;        /* 552 */
    int smmspGroup;           /* 555 */
    int ftpPassivePortRange;  /* 659 */
    int usbBackup;            /* 681, and no /etc/kivolocalbkp.conf yet */
    int photoPermissions;     /* 702 */
    int userHome;             /* 770 */
    int userConf;             /* 770 */
    int netBackup;            /* 770 */
    int mailAccounts;         /* 775 */
    int codePages;            /* 807 */
    int bond0Mtu;             /* 865, only bond0 and no bond0_mtu yet */
    int ftpWriteOnly;         /* 867 */
    int photoDb;              /* UPDT_PHOTO_BIT1 | UPDT_PHOTO_BIT2 */
    int dropMediaDb;          /* 867 */
    int dumpDatabases;        /* 882 */
    int removeAlb;            /* 886 */
    int ftpBlockToAutoBlock;  /* 886 */
    int squeezeCenter;        /* 887 */
    int removeEventTest;      /* 902 */
} UPDT_DUE_FLAGS;

/* Sets the build-number gated due flags for old build number build.
 * usbBackupConfExists: /etc/kivolocalbkp.conf exists; bond0Only: the bond0
 * condition of the bond0_mtu gate holds. */
void UPDTSetDueFlags(UPDT_DUE_FLAGS *due, int build, int usbBackupConfExists, int bond0Only);
/* The steps before the flash write, in order: 0, or exit code 20 or 21. */
int UPDTRunPreFlashSteps(void);
/* The steps after the flash write: 0, or 17 when UPDTUpdateConfig returned -1. */
int UPDTRunPostFlashSteps(void);
/* Post-flash configuration steps; every step runs. 0 or -1. */
int UPDTUpdateConfig(void);

/* Removal steps: unlink, ENOENT counts as success. */
int UPDTRemoveFile(const char *path);
/* Saves the /writeable configuration to the update volume. 0 or -1. */
int UPDTSaveWriteableConfig(const char *volume);
/* The two crontab clean-ups; failures are only logged. */
void UPDTCleanCrontab(void);
/* Replaces a regular SqueezeCenter package file by a link to the system file. */
void UPDTLinkSqueezeCenterFile(const char *packageFile, const char *systemFile, const char *label);

/* Service and network settings. */
/* Narrows the FTP passive port range to at most 128 ports. 0 or -1 (the run ends). */
int UpdateFTPPassivePortRange(void);
/* The numeric code page of key becomes its three-letter language code. */
void UpdateCodePage(const char *key);
/* The share option "ftp write only" becomes the three "ftp disable" options. 0 or -1. */
int ConvertFTPWriteOnly(void);
/* MTUValue 4074 and 9000 become 4000 and 8000. 0 or -1. */
int UPDTRewriteMtuValue(void);
/* MTUValue moves to eth0_mtu. 0 or -1. */
int UPDTMoveMtuValueToEth0(void);
/* bond0_mtu takes the value of eth0_mtu. 0 or -1. */
int UPDTCopyEth0MtuToBond0(void);
/* A bond0 in adaptive load balancing becomes active-backup. 0 or -1. */
int UPDTRemoveAdaptiveLoadBalancing(void);
/* The FTP block list of /etc/hosts.deny moves to the auto-block list. 0 or -1. */
int AutoBlockConvertFTPBlockIP(void);

/* Accounts and groups. */
/* Copies a user account that people created under a system account's name to the
 * first free name+N, with its password. 0 (also when there is nothing to move) or -1. */
int RenameReservedUser(const char *name);
/* The FTP system group and the users ftp and anonymous. 0 or -1 (the run fails). */
int AddFtpUserGroup(void);
/* Every account with a home gets it under /var/services/homes. 0 or -1. */
int RewriteUserHome(void);
/* /etc/kivouser.conf: privilege and mail of every local user. 0 or -1. */
int CreateUserConf(void);
/* The groups and users of the mail services. 0 or -1. */
int CreatePostvaneUsers(void);
/* The administrator joins the mail submission group smmsp. 0 or -1. */
int CheckAndUpdateSmmspGroup(void);
/* The user database is built from /etc/kivouser.conf too, which releases before it lack: an
 * empty one (mode 0644) stands in until CreateUserConf writes it. 0 or -1 (logged). */
int UPDTEnsureUserConf(void);

/* Backup, schedule and database steps; failures are only logged. */
/* "use chroot = no" in /etc/rsyncd.conf; the secrets file kept private. 0. */
int UpdateRsyncdConf(void);
/* The secret part of every /etc/rsyncd.secrets line in Base64. 0. */
int CheckAndUpdateRsyncdSecrets(void);
/* Gives /etc/rsyncd.secrets owner root, group smmsp and mode 0640. */
void UPDTProtectRsyncdSecrets(void);
/* The old USB backup keys become the local backup set "MyBackupSet". 0. */
int ConvertUSBBackup(void);
/* Network backup sets gain their share list, then MoveNetBackupConfigBackup. 0. */
int ConvertNetBackupSets(void);
/* Each set's configbackup.dss moves into the set's @app folder. */
void MoveNetBackupConfigBackup(void);
/* Photo database schema changes, the old media database dropped and the
 * databases dumped to the update volume, as due. Always 0. */
int UpdatePhotoDatabase(void);
/* Dumps each database into <volume>/.@pgsql_upgrade/<name>.sql. */
void UPDTDumpDatabases(const char *volume);

#ifdef __cplusplus
}

#include <span>

/* One step of the migration plan. A step whose body is not part of this
 * build has no function: it keeps its place in the order and is skipped. */
struct UpdtStep {
    const char *name;
    int UPDT_DUE_FLAGS::*due;  // null: always due
    int (*run)(void);          // < 0: the step failed
    int exitCode;              // run ends with this code when the step fails; 0: only logged
};

// True when the step is due in this run.
bool UPDTStepDue(const UpdtStep &step);
// Runs a due step. The step's result; a step without a body fails.
int UPDTStepRun(const UpdtStep &step);

// A system account: its /etc/group line, or its /etc/passwd and /etc/shadow lines.
struct UpdtSystemAccount {
    const char *name;
    const char *group;   // null for a user
    const char *passwd;
    const char *shadow;
};

// Adds each account's lines at the top of their files, in order, when the C library does not
// know its name yet. 0, or -1 when a line could not be added (logged, naming the file; the
// accounts after it are not added).
int UPDTAddSystemAccounts(std::span<const UpdtSystemAccount> accounts);

// Direct edits of the account files (/etc/passwd, /etc/shadow, /etc/group, /etc/kivouser.conf):
// while it lives the files are locked against the account databases, and when it ends their
// caches are rebuilt from the files, so that the databases never write an older copy of an
// edited file back.
class UpdtAccountFilesEdit {
public:
    UpdtAccountFilesEdit();
    ~UpdtAccountFilesEdit();
    UpdtAccountFilesEdit(const UpdtAccountFilesEdit &) = delete;
    UpdtAccountFilesEdit &operator=(const UpdtAccountFilesEdit &) = delete;

    // False when the files could not be locked (logged): the edit must not go on.
    bool locked() const { return locked_; }
    // Notes that a file was changed, so the caches are rebuilt at the end.
    void changed() { changed_ = true; }

private:
    bool locked_ = false;
    bool changed_ = false;
};
#endif

#endif
