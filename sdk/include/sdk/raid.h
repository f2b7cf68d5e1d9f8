/* RAID (md) information: does the model use RAID, and the state of one md
 * device with its member disks. Records are heap blocks the caller frees. */
#ifndef SDK_RAID_H
#define SDK_RAID_H

#include <stdint.h>
#include <linux/raid/md_u.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RAID type of a KIVO_RAID_INFO, from the md level. */
enum {
    KIVO_RAID_TYPE_UNKNOWN = 0,
    KIVO_RAID_TYPE_RAID0 = 1,
    KIVO_RAID_TYPE_RAID1 = 2,
    KIVO_RAID_TYPE_RAID5 = 3,
    KIVO_RAID_TYPE_RAID6 = 4,
    KIVO_RAID_TYPE_LINEAR = 5,
};

/* Overall array status. */
enum {
    KIVO_RAID_STATUS_NORMAL = 1,
    KIVO_RAID_STATUS_DEGRADED = 2,
    KIVO_RAID_STATUS_CRASHED = 3,
};

/* Member disk status, from its sysfs "state" (and "slot" for spares). */
enum {
    KIVO_RAID_DISK_IN_SYNC = 0,
    KIVO_RAID_DISK_FAULTY = 1,
    KIVO_RAID_DISK_ERROR = 2,
    KIVO_RAID_DISK_SPARE_SLOT = 3,
    KIVO_RAID_DISK_SPARE_NO_SLOT = 4,
};

/* Resynchronisation state. */
enum {
    KIVO_RAID_SYNC_NONE = 0,
    KIVO_RAID_SYNC_RUNNING = 1,
    KIVO_RAID_SYNC_NO_PROGRESS = 2,
};

enum { KIVO_RAID_PATH_MAX = 128 };

typedef struct KIVO_RAID_DISK {
    char path[KIVO_RAID_PATH_MAX];  /* "/dev/" + member name */
    int status;                     /* KIVO_RAID_DISK_* */
    struct KIVO_RAID_DISK *next;
} KIVO_RAID_DISK;

typedef struct KIVO_RAID_INFO {
    int md_num;                     /* N of /dev/mdN */
    int disk_index;                 /* -1, or first member "/dev/sdXY": X - 'a' */
    char path[KIVO_RAID_PATH_MAX];  /* the path the caller passed */
    int type;                       /* KIVO_RAID_TYPE_* */
    int status;                     /* KIVO_RAID_STATUS_* */
    int sync_state;                 /* KIVO_RAID_SYNC_* */
    int sync_value1;
    int sync_value2;
    uint64_t array_size;            /* bytes */
    uint64_t member_size;           /* bytes each member contributes */
    int raid_disks;                 /* member slots */
    KIVO_RAID_DISK *disks;          /* member list, or NULL */
} KIVO_RAID_INFO;

/* Result of the sync status request, mapped. */
typedef struct KIVO_RAID_SYNC {
    int state;                      /* KIVO_RAID_SYNC_* */
    int value1;
    int value2;
} KIVO_RAID_SYNC;

/* 1 when the model supports RAID ("supportraid" of /etc.defaults/kivoinfo.conf), else 0. */
int KIVOConfSupportRAID(void);
/* 1 with a new record in *out; 0 when the md device exists but is not running; -1 on error. */
int KIVORaidInfoGet(const char *path, KIVO_RAID_INFO **out);
/* Frees the member list and the record; accepts NULL. */
void KIVORaidInfoFree(KIVO_RAID_INFO *info);
/* GET_ARRAY_INFO on an md descriptor: 0 or -1 (0x0600 when the array is not running). */
int KIVORaidIoctlInfo(int fd, mdu_array_info_t *out);
/* Size of the md block device in bytes: 0 or -1. */
int KIVORaidIoctlSize(int fd, uint64_t *out);
/* The driver's resync state: 0 or -1. */
int KIVORaidRebuildStatusGet(int fd, KIVO_RAID_SYNC *out);
/* Overall status from the array information and the member list: 0 or -1. */
int KIVORaidDecideStatus(const mdu_array_info_t *info, const KIVO_RAID_DISK *list, int *out);
/* Member list of /dev/mdN from sysfs, in reverse glob order: 0 or -1. */
int KIVORaidDiskListGet(const char *path, KIVO_RAID_DISK **out);
/* One member record from its sysfs directory ".../dev-<name>": 0 or -1. */
int KIVORaidDiskCreate(const char *dir, KIVO_RAID_DISK **out);
/* Puts the record at the head of the list: 0, or -1 for a NULL argument. */
int KIVORaidDiskListPush(KIVO_RAID_DISK **list, KIVO_RAID_DISK *disk);
/* Frees every record of the list; accepts NULL. */
void KIVORaidDiskListFree(KIVO_RAID_DISK *list);
/* First line of a small file into buffer (at most length - 1 characters): 0 or -1. */
int KIVORaidFileReadLine(const char *file, char *buffer, int length);

#ifdef __cplusplus
}
#endif

#endif
