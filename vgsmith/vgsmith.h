/* vgsmith: the appliance's LVM tool. Records, lists and operations over the
 * LVM2 tools, the two LVM files and the md tuning. Plain C interface. */
#ifndef VGSMITH_VGSMITH_H
#define VGSMITH_VGSMITH_H

#include <sdk/strhash.h>
#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LVM_CONF_PATH "/etc/lvm.conf"
#define LVM_STATUS_PATH "/tmp/lvm.status"
#define LVM_LV_NAME "lv"

enum { LVM_PATH_MAX = 128, LVM_UUID_MAX = 256 };

enum { LVM_PV_MISSING = 1, LVM_PV_NORMAL = 2 };

/* LVMPathSwitch conversions */
enum {
    LVM_PATH_LV_TO_VG = 1,     /* /dev/vgN/lv -> /dev/vgN */
    LVM_PATH_VG_TO_LV = 2,     /* /dev/vgN -> /dev/vgN/lv */
    LVM_PATH_LV_TO_MD = 4,     /* /dev/vgN/lv -> /dev/md(N+1) */
    LVM_PATH_VG_TO_MAPPER = 8, /* /dev/vgN -> /dev/mapper/vgN-lv */
};

/* Stripe tuning of an md device that becomes a PV */
enum { LVM_MD_READAHEAD = 16384, LVM_MD_STRIPE_CACHE = 1024 };

typedef struct LVMPv {
    char path[LVM_PATH_MAX];
    int status; /* LVM_PV_MISSING, LVM_PV_NORMAL; 0 while unfilled */
} LVMPv;

typedef struct LVMPvList {
    LVMPv *pv;
    struct LVMPvList *next;
} LVMPvList;

typedef struct LVMVgInfo {
    char name[LVM_PATH_MAX]; /* /dev/vgN, also the section name */
    char uuid[LVM_UUID_MAX];
    int pv_count;
    LVMPvList *pv_list;
} LVMVgInfo;

typedef struct LVMVgList {
    LVMVgInfo *vg;
    struct LVMVgList *next;
} LVMVgList;

/* One line of pvs output */
typedef struct LVMPvSb {
    char pv_name[LVM_PATH_MAX];
    char vg_name[LVM_PATH_MAX]; /* "/dev/vg..." or empty */
    char vg_uuid[LVM_UUID_MAX];
} LVMPvSb;

typedef struct LVMPvSbList {
    LVMPvSb *sb;
    struct LVMPvSbList *next;
} LVMPvSbList;

/* One line of vgs output with the VG's PV paths */
typedef struct LVMVgSb {
    char name[LVM_PATH_MAX]; /* "/dev/" + VG name */
    char uuid[LVM_UUID_MAX];
    SLIBSTRLIST *pv_paths;
} LVMVgSb;

typedef struct LVMVgSbList {
    LVMVgSb *sb;
    struct LVMVgSbList *next;
} LVMVgSbList;

/* Command line and jobs */
int VgsmithMain(int argc, char **argv);
int NewLVM(const char *vg_path, const char *dev_path);
int DumpLVMFiles(void);

/* LVM operations over the LVM2 tools */
int LVMCreate(SLIBSTRLIST *devices, const char *vg_path, const char *lv_name);
int LVMPvCreate(const char *device);
int LVMVgCreate(const char *vg_path, SLIBSTRLIST *devices);
int LVMLvCreate(const char *vg_path, const char *lv_name);
int LVMRemove(const char *vg_path, const char *lv_name);
int LVMLvRemove(const char *vg_path, const char *lv_name);
int LVMVgRemove(const char *vg_path, SLIBSTRLIST **pv_paths);
int LVMPvRemove(const char *device);
void LVMRemoveDev(const char *vg_path);
int LVMPvscan(void);
int LVMPvSbEnum(LVMPvSbList **out);
int LVMPvSbGet(const char *device, LVMPvSb **out);
int LVMPvSbListPush(LVMPvSbList **head, LVMPvSb *record);
void LVMPvSbListFree(LVMPvSbList *list);
int LVMPvParseLine(const char *line, LVMPvSb *record);
int LVMVgSbEnum(LVMVgSbList **out);
void LVMVgSbListFree(LVMVgSbList *list);
int LVMVgSb2Info(const LVMVgSb *sb, LVMVgInfo **out);
int RemoveIllegalLVMLabels(void);

/* The LVM configuration and status files */
int LVMVgInfoEnum(const char *file, LVMVgList **out);
int LVMVgPathEnum(const char *file, SLIBSTRLIST **names);
int LVMVgInfoGet(const char *file, const char *vg_name, LVMVgInfo **out);
int LVMVgInfoSet(const char *vg_name, const LVMVgInfo *record);
int LVMVgInfoFileSet(const char *file, const char *section, SLIBSTRHASH *entries);
int LVMVgListPush(LVMVgList **head, LVMVgInfo *record);
int LVMVgListRemove(LVMVgList **head, const char *name);
int LVMVgListSearch(LVMVgList *list, const char *path, LVMVgInfo **out);
/* pair[0] the PV path, pair[1] its status word */
int LVMPvNew(const char *const *pair, LVMPv **out);
int LVMPvListPush(LVMPvList **head, const LVMPv *record);
int LVMPathSwitch(const char *source, int conversion, char *buffer, int size);
void LVMVgInfoFree(LVMVgInfo *record);
void LVMVgListFree(LVMVgList *list);

/* Storage tuning of md devices */
int LVMTuningPerformance(const char *md_path);
int KIVOBlkDevReadaheadSet(const char *path, unsigned int sectors);
int KIVORaidMdStripeCacheSizeSet(const char *md_path, int size);
int KIVORaidMdStripeSizeGet(const char *md_path);

#ifdef __cplusplus
}
#endif

#endif
