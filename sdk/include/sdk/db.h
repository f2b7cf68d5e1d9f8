/* Keyed record store: a Berkeley DB 1.85 B-tree file under a small handle, the
 * caches of the account and share databases. Keys and values are byte strings
 * with explicit lengths. Keys beginning with "#" are bookkeeping records: each
 * exists once (a put replaces it, also where duplicate keys are allowed) and a
 * cursor can be told to skip them. Integer values are 4 bytes, little-endian. */
#ifndef SDK_DB_H
#define SDK_DB_H

#include <sys/types.h>

#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KIVOBDB KIVOBDB;

/* How the next cursor read moves. */
enum {
    KIVO_BDB_CURSOR_AT = 1,    /* at the key given */
    KIVO_BDB_CURSOR_FIRST = 2,
    KIVO_BDB_CURSOR_LAST = 3,
    KIVO_BDB_CURSOR_NEXT = 4,  /* a fresh handle's type */
    KIVO_BDB_CURSOR_PREV = 5
};

/* Mode of a store opened with KIVOBDbOpen: no store is writable by others. */
#define KIVO_BDB_DEFAULT_MODE 0644
/* Seconds after which the domain part of a cache is rebuilt. */
#define KIVO_BDB_DOMAIN_EXPIRE_SECONDS 300

/* open_flags: O_RDWR, or O_RDWR|O_CREAT for a new store. A path that is a
 * symbolic link or a file of another user is refused (0x0300). The file gets
 * the mode given; a mode writable by others is refused (0x0D00). */
KIVOBDB *KIVOBDbOpen(const char *path, int open_flags, int allow_duplicates);
KIVOBDB *KIVOBDbOpenMode(const char *path, int open_flags, int allow_duplicates, mode_t mode);
int KIVOBDbClose(KIVOBDB *handle);

/* *buf grows as needed; *buf_len is both its allocated size and, after a
 * read, the value's length (0 with *buf NULL for a fresh buffer). */
int KIVOBDbGet(KIVOBDB *handle, const void *key, int key_len, void **buf, int *buf_len);
int KIVOBDbSet(KIVOBDB *handle, const void *key, int key_len, const void *value, int value_len);
int KIVOBDbDelete(KIVOBDB *handle, const void *key, int key_len);
int KIVOBDbCursorSetType(KIVOBDB *handle, int type);
int KIVOBDbCursorGet(KIVOBDB *handle, int skip_special, void **key, int *key_len, void **value,
                     int *value_len);

/* The Get functions put the stored int into *buf (allocated when NULL,
 * otherwise at least sizeof(int) bytes). */
int KIVOBDbConfSyncTimeSet(KIVOBDB *handle, int time);
int KIVOBDbConfSyncTimeGet(KIVOBDB *handle, void **buf);
int KIVOBDbIsNeedToRebuild(KIVOBDB *handle, int time);
int KIVOBDbDeprecatedSet(KIVOBDB *handle, int flag);
int KIVOBDbDeprecatedGet(KIVOBDB *handle);
int KIVOBDbDomainExpireTimeSet(KIVOBDB *handle);
int KIVOBDbDomainExpireTimeGet(KIVOBDB *handle, void **buf);
int KIVOBDbDomainIsNeedToRebuild(KIVOBDB *handle);

int KIVOCheckAndRealloc(void **buf, int *allocated, int need);

/* Stores the packed list under "#" + the name in lower case, NUL included. */
int KIVOListDBSet(KIVOBDB *handle, const char *name, const SLIBSTRLIST *list);

#ifdef __cplusplus
}
#endif

#endif
