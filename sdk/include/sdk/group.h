/* The group database: /etc/group and /etc/group_desc cached in three keyed record stores under
 * /tmp (prefix "/tmp/.db.group"), keyed by the group name in upper case, rebuilt when a text
 * file changed behind its back; changes go into the stores and both text files are then
 * rewritten from them. Windows-domain groups (DOMAIN\name) are loaded from the domain group
 * list when the appliance is a domain member. */
#ifndef SDK_GROUP_H
#define SDK_GROUP_H

#include <grp.h>
#include <stdio.h>

#include <sdk/db.h>
#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_GROUP_DB_PREFIX "/tmp/.db.group"
#define KIVO_GROUP_DB_TMP_PREFIX "/tmp/.db.group.tmp" /* then "." and the rebuilding process id */
#define KIVO_GROUP_PATH "/etc/group"
#define KIVO_GROUP_DESC_PATH "/etc/group_desc"
#define KIVO_DOMAIN_GROUP_PATH "/usr/kivo/etc/private/domain_group"

enum {
    KIVO_GROUP_TYPE_LOCAL = 1,
    KIVO_GROUP_TYPE_DOMAIN = 2,
};

enum {
    KIVO_GID_FIRST = 65536, /* range of gids handed out */
    KIVO_GID_LAST = 95536,
    KIVO_GID_SYSTEM_MAX = 65535,
    KIVO_GID_SMMSP = 25,
    KIVO_GROUP_NAME_MAX = 15, /* characters */
};

/* Operations of KIVOSmmspGroupSet. */
enum {
    KIVO_SMMSP_ADD = 1,
    KIVO_SMMSP_RENAME = 2,
    KIVO_SMMSP_REMOVE = 3,
};

/* A group record: one heap block holding the member array and the texts; the caller frees it
 * with free(). */
typedef struct KIVOGROUP {
    char *szName;
    int gid;            /* -1 for KIVOGroupSet: a free gid */
    char **pszMember;   /* NULL-terminated */
    int type;           /* KIVO_GROUP_TYPE_* */
    int capacity;       /* bytes allocated for the block */
} KIVOGROUP;

typedef struct KIVOGROUPDB {
    KIVOBDB *pGRPName; /* ".name.0959": upper name -> "name:x:gid:members" */
    KIVOBDB *pGRPGID;  /* ".id.0959": "%06d" gid -> upper name; "#CURRENT_GID" */
    KIVOBDB *pGRPDesc; /* ".desc.0959": upper name -> the /etc/group_desc line */
} KIVOGROUPDB;

int KIVOGroupNameIsValid(const char *name);
int KIVOGroupGet(const char *name, KIVOGROUP **out);
int KIVOGroupSet(const char *old_name, KIVOGROUP *group);
int KIVOGroupListMember(const char *name, SLIBSTRLIST **list);
int KIVOSmmspGroupSet(const char *member, const char *other, int operation);

KIVOGROUPDB *KIVOGroupDBOpen(void);
int KIVOGroupDBOpenFile(KIVOGROUPDB **db, const char *prefix);
void KIVOGroupDBClose(KIVOGROUPDB *db);
int KIVOGroupDBCheckAndRebuild(KIVOGROUPDB **db);
int KIVOGroupDBRebuild(void);
int KIVOGroupDBBuild(KIVOGROUPDB *db);
int GroupDBDomainBuild(KIVOBDB *name_store);
int GroupDbConfSyncTimeSet(KIVOGROUPDB *db, FILE *group, FILE *group_desc);
int KIVOGroupDBDump(KIVOGROUPDB *db);
int KIVOGroupDBSet(KIVOGROUPDB *db, const char *old_key, int old_len, KIVOGROUP *group);
int KIVOGroupDBDelete(KIVOGROUPDB *db, const char *key, int len);
int KIVOGroupDBCheckExists(KIVOGROUPDB *db, const char *key, int len, char *name_out, int out_size);
/* mask: KIVO_GROUP_TYPE_* bits. */
int KIVOGroupDBGetByCursor(KIVOGROUPDB *db, KIVOGROUP **out, int mask, int include_system);
int KIVOGroupGetFreeGid(KIVOGROUPDB *db);

/* The text record of a group into *buf (grown; *size its allocated size); its length + 1. */
int KIVOGroupDBPackFromUnix(struct group *group, char **buf, int *size);
int KIVOGroupDBUnpack(const char *text, KIVOGROUP **out);
int KIVOGroupAlloc2(KIVOGROUP **out, const char *name, int gid, const char *const *members);
KIVOGROUP *KIVOGroupAlloc(const char *text);
/* gr_name and gr_mem point into the record; gr_mem is the record's own member array. */
int KIVOGroupToUnixGroup(KIVOGROUP *group, struct group *out);
int ReplaceGrpInString(const char *text, char **out, const char *old_name, const char *new_name);

#ifdef __cplusplus
}
#endif

#endif
