/* Network and local backup sets (one section each in /etc/kivonetbkp.conf and
 * /etc/kivolocalbkp.conf), the rsync server accounts that other servers back
 * up with (/etc/rsyncd.conf "auth users" and /etc/rsyncd.secrets), and the
 * one-line Base64 of the rsync secrets. */
#ifndef SDK_BACKUP_H
#define SDK_BACKUP_H

#include <sdk/strhash.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_NETBKP_CONF_PATH "/etc/kivonetbkp.conf"
#define KIVO_LOCALBKP_CONF_PATH "/etc/kivolocalbkp.conf"
#define KIVO_RSYNCD_CONF_PATH "/etc/rsyncd.conf"
#define KIVO_RSYNCD_SECRETS_PATH "/etc/rsyncd.secrets"
#define KIVO_RSYNCD_SCRIPT "/usr/kivo/etc/rc.d/S84rsyncd.sh"

/* Kind of backup set of KIVOBackupConfGetAll and KIVOBackupConfFreeAll. */
enum { BACKUP_TYPE_NETBKP = 0, BACKUP_TYPE_LOCALBKP = 1 };

/* Operations of KIVONetBackupSetServerPasswd. */
enum { KIVO_RSYNC_ACCOUNT_ADD = 1, KIVO_RSYNC_ACCOUNT_CHANGE = 2, KIVO_RSYNC_ACCOUNT_DELETE = 3 };

/* Destination types of a local set, stored as the texts "internal", "usb",
 * "esata", "usbbkp" and "esatabkp"; -1 for any other text. */
enum {
    KIVO_DEST_INTERNAL = 0,
    KIVO_DEST_USB = 1,
    KIVO_DEST_ESATA = 2,
    KIVO_DEST_USBBKP = 3,
    KIVO_DEST_ESATABKP = 4
};

/* The Base64 result buffer; it holds the text of at most 1533 bytes. */
enum { KIVO_BASE64_BUFFER_SIZE = 2048 };

/* One heap block: the texts lie behind the record. A caller may point a text
 * field elsewhere before writing the set; free the block with free() or
 * KIVOBackupConfFreeAll. */
typedef struct KIVONETBKPCONF {
    int last_bkp_status;
    int ssh;
    int blockbkp;
    int incrbkp;
    int server_type;
    char *name;
    char *bkp_server;
    char *bkp_ip;
    char *bkp_auth_user;
    char *server_pass;
    char *last_bkp_time;
    char *bkp_module;
    char *server_pass2;
    char *bkp_shares;
    char *bkp_apps;
} KIVONETBKPCONF;

typedef struct KIVOLOCALBKPCONF {
    int dest_type;
    int incrbkp;
    char *name;
    char *dest_id;
    char *dest_share;
    char *bkp_shares;
    char *bkp_apps;
    char *last_bkp_time;
    char *last_bkp_result;
} KIVOLOCALBKPCONF;

/* Section header lines of the file; 0 when it does not exist, -1 when it
 * cannot be read. */
int KIVOBackupConfSectionCount(const char *path);
/* Every set of the kind, in file order: *sets receives an array of
 * KIVONETBKPCONF * or KIVOLOCALBKPCONF * (NULL when there are none). The count
 * or -1 (*sets NULL then). */
int KIVOBackupConfGetAll(void ***sets, int type);
void KIVOBackupConfFreeAll(void **sets, int count, int type);

/* A record from the key-value pairs of a set's section; NULL with 0x0D00 for
 * a missing or empty name or missing pairs, 0x0200 out of memory. */
KIVONETBKPCONF *KIVONetBkpConfAlloc(const char *name, const SLIBSTRHASH *pairs);
KIVOLOCALBKPCONF *KIVOLocalBkpConfAlloc(const char *name, const SLIBSTRHASH *pairs);

/* Writes one set: a new section, or the section of old_name replaced (and
 * renamed) keeping the keys the record does not know. 0 or -1. */
int KIVONetBkpConfSetOne(const char *old_name, const KIVONETBKPCONF *set);
int KIVOLocalBkpConfSetOne(const char *old_name, const KIVOLOCALBKPCONF *set);

/* The traditional DES crypt of the password with the fixed salt. 0 or -1. */
int KIVONetBkpCryptPass(const char *password, char *out, int size);
/* The secret of an rsync account ("admin" is the account "root"). 0 or -1. */
int KIVONetBackupGetServerPasswd(const char *name, char *out, int size);
/* 1 for "root", "admin" and "rsync" in any case, else 0. */
int KIVONetBkpIsRsyncAccount(const char *name);
/* Adds, changes (renames and/or sets the secret of) or deletes an rsync
 * account, with the daemon stopped meanwhile. Names and secrets that could
 * change the files' lines or lists are refused (0x0D00). 0 or -1. */
int KIVONetBackupSetServerPasswd(const char *old_name, const char *new_name, const char *secret, int operation);
/* Removes the account's lines from /etc/rsyncd.secrets. 0 or -1. */
int NetBackupDelSecret(const char *name);

/* Base64 of the bytes up to the first zero byte or length, in a buffer of the
 * library's that the next call overwrites; NULL for missing data or a text
 * that does not fit (0x0100). */
const char *SzBase64EncodeOneLine(const char *data, int length);
/* Decodes length characters of text into out (*out_length bytes of room; it
 * becomes the bytes written). 1 when the whole text decoded and fitted, else 0. */
int Base64Decode(const char *text, int length, char *out, int *out_length);

#ifdef __cplusplus
}
#endif

#endif
