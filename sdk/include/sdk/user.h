/* The user database: the appliance's local users live in /etc/passwd, /etc/shadow,
 * /etc/kivouser.conf and the SMB password file; Windows-domain users known to the appliance in
 * the domain user list. The database caches them in five keyed record stores under /tmp (base
 * "/tmp/.db.user"), keyed by the user name in upper case, rebuilt when a text file changed
 * behind its back; changes go into the stores and the four text files are then regenerated from
 * them. Names are compared without regard to case (Unicode upper case). */
#ifndef SDK_USER_H
#define SDK_USER_H

#include <sdk/db.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_USER_DB_BASE "/tmp/.db.user"
#define KIVO_USER_DB_TMP_BASE "/tmp/.db.user.tmp"
#define KIVO_PASSWD_PATH "/etc/passwd"
#define KIVO_SHADOW_PATH "/etc/shadow"
#define KIVO_USER_CONF_PATH "/etc/kivouser.conf"
#define KIVO_SMBPASSWD_PATH "/usr/kivo/etc/private/smbpasswd"
#define KIVO_DOMAIN_USER_PATH "/usr/kivo/etc/private/domain_user"
#define KIVO_USER_HOME_ROOT "/var/services/homes"

enum {
    KIVO_USER_TYPE_NONE = 0,
    KIVO_USER_TYPE_LOCAL = 1,
    KIVO_USER_TYPE_DOMAIN = 2,
};

/* Kinds for KIVOUserEnum and KIVOUserTotalNum. */
enum {
    KIVO_USER_ENUM_LOCAL = 0x1,
    KIVO_USER_ENUM_DOMAIN = 0x2,
    KIVO_USER_ENUM_SHARE_DOMAIN = 0x4, /* first the domain users that shares name */
};

enum {
    KIVO_UID_ADMIN = 1024,
    KIVO_UID_GUEST = 1025,
    KIVO_UID_FIRST = 1024, /* range of uids handed out */
    KIVO_UID_LAST = 3072,
    KIVO_PRIVILEGE_ADMIN = 31,
    KIVO_PRIVILEGE_DOMAIN = 3,
    KIVO_USER_NAME_MAX = 64,      /* characters */
    KIVO_USER_KEY_MAX = 492,      /* bytes of an upper-case key */
    KIVO_SMB_HASH_TEXT_SIZE = 33, /* 32 hex digits and the NUL */
};

/* A user record: one heap block holding the texts it points to; the caller frees it with
 * free(). Absent texts point at a NUL at the end of the block. */
typedef struct KIVOUSER {
    char *szName;        /* a name with a backslash is a domain user (DOMAIN\name) */
    char *szPassword;    /* the crypt hash of /etc/shadow; the clear text when setting */
    int uid;             /* -1 when setting: a free uid (new user) or the old one */
    int gid;             /* -1 when setting: 100 */
    char *szDescription;
    char *szHome;
    char *szShell;
    int expire;          /* shadow expiry day, -1 for none */
    int noChange;        /* 1 when the user may not change the password */
    char *szMail;
    int type;            /* KIVO_USER_TYPE_* */
    int privilege;
    int size;            /* bytes allocated for the block */
} KIVOUSER;

/* The five stores, in this order. */
typedef struct KIVOUSERDB {
    KIVOBDB *pPWDName;    /* ".name.0959": upper name -> passwd line */
    KIVOBDB *pPWDUID;     /* ".uid.0959": "%06d" uid -> upper name; "#CURRENT_UID" */
    KIVOBDB *pPWDSMB;     /* ".smb.0959": upper name -> smbpasswd line */
    KIVOBDB *pPWDKivoser; /* ".misc.0959": upper name -> kivouser.conf line */
    KIVOBDB *pPWDShadow;  /* ".shadow.0959": upper name -> shadow line */
} KIVOUSERDB;

/* One local user of KIVOLocalUserInfoEnum; a singly linked list. */
typedef struct KIVOLOCALUSERINFO {
    int uid;
    int gid;
    char *szName;
    struct KIVOLOCALUSERINFO *pNext;
} KIVOLOCALUSERINFO;

struct KIVOGROUPDB;

/* Builds (or rebuilds in *user, growing it) a record from one whose texts lie elsewhere; texts
 * inside the block being reused are refused (0x0D00). The type follows from the name. */
int KIVOUserAlloc(KIVOUSER **user, const KIVOUSER *from);

int KIVOUserDBOpenFile(KIVOUSERDB **db, const char *base);
KIVOUSERDB *KIVOUserDBOpen(void);
void KIVOUserDBClose(KIVOUSERDB *db);
int KIVOUserDBCheckAndRebuild(KIVOUSERDB **db);
int KIVOUserDBRebuild(void);
int KIVOUserDBBuild(KIVOUSERDB *db);
int KIVOUserDBGet(KIVOUSERDB *db, const char *upper_name, KIVOUSER **user);
int KIVOUserDBSet(KIVOUSERDB *db, const char *old_upper_name, int old_len, KIVOUSER *user);
int KIVOUserDBDelete(KIVOUSERDB *db, const char *upper_name);
int KIVOUserDBCheckExists(KIVOUSERDB *db, const char *upper_name, int len, char *name_out, int out_size);
int KIVOUserDBDump(KIVOUSERDB *db);
int KIVOUserGetFreeUid(KIVOUSERDB *db);

int KIVOUserGet(const char *name, KIVOUSER **user);
int KIVOUserGetByUid(int uid, KIVOUSER **user);
/* lm and nt receive the 32 hex digits of the stored hashes; both sizes must be 33. */
int KIVOUserGetSmbPasswd(const char *name, char *lm, int lm_size, char *nt, int nt_size);
int KIVOUserSetMany(const char **old_names, KIVOUSER **users, int count);
int KIVOUserSet(const char *old_name, KIVOUSER *user);
int KIVOUserSetPasswd(KIVOUSER **users, const char **hashes, const char **lm, const char **nt, int count);
/* Pushes onto *out (a list is allocated when *out is NULL). */
int KIVOUserEnum(SLIBSTRLIST **out, int mask);
int KIVOLocalUserInfoEnum(KIVOLOCALUSERINFO **out);
void KIVOLocalUserInfoFree(KIVOLOCALUSERINFO *list);
int KIVOUserTotalNum(int mask);
/* -1 with 0x2000 when no "maxaccounts" is configured; never below 0. */
int KIVOUserAccountsLeft(void);
int KIVOUserNameIsValid(const char *name);
/* The MD5 crypt text of password; a heap text the caller frees, or NULL. */
char *KIVOUserPasswdHash(const char *password, const char *salt_source);
int KIVOUserIsPasswdMD5Encrypt(const char *text);
int KIVOGuestSupported(void);

/* The names that denote known users and groups, in their stored spelling, joined by ","
 * into *buf (grown as needed; *len its allocated size). */
int KIVOUserGetValidUserList(const char **names, char **buf, int *len);
int KIVOUserGetValidUserList2(const char *names, char **buf, int *len, struct KIVOGROUPDB *group_db,
                              KIVOUSERDB *user_db);
/* renames: upper-case old name -> new name. 1: *out is the new list in a heap block grown from
 * *out (*out_len its size); 0: *out points at list itself. */
int KIVOUserModifyListConfig(const char *list, char **out, int *out_len, const SLIBSTRHASH *renames);
int KIVOUserModifyGroup(const SLIBSTRHASH *renames);
int KIVOUserModifySmbConf(const SLIBSTRHASH *renames);
int KIVOUserRenameTmpFiles(void);
int KIVOUserRemoveTmpFiles(void);

#ifdef __cplusplus
}
#endif

#endif
