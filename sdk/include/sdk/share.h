/* The share database: the shared folders are the sections of the SMB configuration
 * /usr/kivo/etc/smb.conf. The database caches it in one keyed record store,
 * "/tmp/.db.kivoshare.0959": a packed share record per share section (key: the name in upper
 * case) and the reserved sections (global, home, printers) as packed string lists (key: "#" and
 * the name in lower case). Changes go into the store and the whole file is then rewritten. */
#ifndef SDK_SHARE_H
#define SDK_SHARE_H

#include <stdio.h>

#include <sdk/db.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_SHARE_DB_PATH "/tmp/.db.kivoshare.0959"
#define KIVO_SHARE_DB_TMP_PATH "/tmp/.db.kivoshare.tmp"
#define KIVO_SMB_CONF_PATH "/usr/kivo/etc/smb.conf"
#define KIVO_SMB_CONF_TMP_PATH "/usr/kivo/etc/smb.conf.tmp"

/* Guest access (fType). */
enum {
    KIVO_SHARE_GUEST_READ = 1,
    KIVO_SHARE_GUEST_WRITE = 2,
    KIVO_SHARE_NO_GUEST = 4,
};

/* FTP flags. */
enum {
    KIVO_SHARE_FTP_NO_LIST = 1,
    KIVO_SHARE_FTP_NO_MODIFY = 2,
    KIVO_SHARE_FTP_NO_DOWNLOAD = 4,
};

/* Kinds for KIVOShareEnum and KIVOShareDBEnumTypeMatched. */
enum {
    KIVO_SHARE_KIND_OTHER = 0x1,
    KIVO_SHARE_KIND_USB = 0x2,
    KIVO_SHARE_KIND_SATA = 0x4,
};

enum {
    KIVO_SHARE_NAME_MAX = 32, /* characters */
    KIVO_SHARE_KEY_MAX = 492, /* bytes of an upper-case key */
    KIVO_SHARE_PACKED_HEAD = 44, /* the record head as stored: six 32-bit offsets, five ints */
};

/* A share record: one heap block holding its texts; the caller frees it with free(). A missing
 * text points at a NUL inside the block. */
typedef struct KIVOSHARE {
    char *szName;
    char *szComment;
    char *szPath;        /* absolute */
    char *szDenyList;    /* "invalid users" */
    char *szRWList;      /* "write list" */
    char *szROList;      /* "read list" */
    int fType;           /* KIVO_SHARE_GUEST_* / KIVO_SHARE_NO_GUEST */
    int browseable;
    int ftpFlags;        /* KIVO_SHARE_FTP_* */
    int capacity;        /* bytes allocated for the block */
    int size;            /* bytes of the block as built */
} KIVOSHARE;

typedef struct KIVOSHAREDB {
    KIVOBDB *pShareDB;
} KIVOSHAREDB;

/* Callbacks of KIVOShareDBEnumInternal: start and end both or neither; filter required. */
typedef struct KIVOSHAREENUMCB {
    int (*start)(void *arg);                        /* non-zero aborts the walk */
    int (*filter)(const KIVOSHARE *share, int mask); /* 0 include, -1 exclude */
    int (*end)(void *arg);
} KIVOSHAREENUMCB;

int KIVOShareNameIsValid(const char *name);
int KIVOShareIsUsb(const char *name);
int KIVOShareIsSata(const char *name);
int KIVOShareAlloc(KIVOSHARE **out, const KIVOSHARE *from);
/* The packed form (word 0, the 44-byte head with 32-bit offsets, the texts), the same on the
 * appliance and on a 64-bit host; *buf is malloc'ed. */
int KIVOShareDBPack(const KIVOSHARE *share, void **buf, int *len);
int KIVOShareDBUnPack(const void *packed, int len, KIVOSHARE **out);

KIVOSHAREDB *KIVOShareDBOpen(void);
int KIVOShareDBOpenFile(KIVOSHAREDB **db, const char *path);
void KIVOShareDBClose(KIVOSHAREDB *db);
int KIVOShareDBCheckAndRebuild(KIVOSHAREDB **db);
int KIVOShareDBBuild(FILE *smb_conf, KIVOSHAREDB *db);
int ShareDBSetOne(KIVOSHAREDB *db, const SLIBSTRLIST *list, const SLIBSTRHASH *pairs, const char *name,
                  int type);
KIVOSHARE *ShareAllocFromConf(const char *name, const SLIBSTRHASH *pairs);
int ShareFTypeGetFromConf(const char *guest_ok, const char *writeable);
int ShareFTypeSetToConf(int fType, const char **guest_ok, const char **writeable);
int KIVOShareDBSet(KIVOSHAREDB *db, const char *old_name, const KIVOSHARE *share);
int KIVOShareDBDelete(KIVOSHAREDB *db, const char *name);
int KIVOShareDBCheckExists(KIVOSHAREDB *db, const char *upper_key, int len);
int KIVOShareDBCursorGet(KIVOSHAREDB *db, KIVOSHARE **out);
int KIVOShareDBDump(KIVOSHAREDB *db);
int KIVOShareEnum(SLIBSTRLIST **list, int mask);
int KIVOShareDBEnumInternal(KIVOSHAREDB *db, SLIBSTRLIST **list, const KIVOSHAREENUMCB *callbacks, void *arg,
                            int mask);
int KIVOShareDBEnumTypeMatched(const KIVOSHARE *share, int mask);
int KIVOShareParseSectionName(const char *line, char *buf, int size);
int KIVOShareSectionTypeGet(const char *name);
int RemoveSameUsers(char *list);

#ifdef __cplusplus
}
#endif

#endif
