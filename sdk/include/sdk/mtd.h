/* MTD flash partitions: device information, the FIS directory listing, erase,
 * lock, and the appliance's requests that move a partition and rewrite one
 * FIS directory entry. Every call opens the device and closes it again. */
#ifndef SDK_MTD_H
#define SDK_MTD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* MEMGETINFO result, the kernel's struct mtd_info_user (32 bytes). */
typedef struct {
    uint8_t type;
    uint8_t pad[3];
    uint32_t flags;
    uint32_t size;      /* partition size in bytes */
    uint32_t erasesize; /* erase-block size in bytes */
    uint32_t writesize;
    uint32_t oobsize;
    uint64_t padding;
} KIVO_MTD_INFO;

/* Argument of the modify-partition-size request (8 bytes). */
typedef struct {
    uint32_t address; /* flash address where the partition starts */
    uint32_t length;  /* partition length in bytes */
} KIVO_MTD_PLACEMENT;

enum { KIVO_FIS_NAME_SIZE = 16, KIVO_FIS_RECORD_SIZE = 256 };

/* Argument of the modify-FIS-entry request (28 bytes). */
typedef struct {
    char name[KIVO_FIS_NAME_SIZE]; /* zero-terminated, zero-padded */
    uint32_t flash_base;
    uint32_t size;
    uint32_t data_length;
} KIVO_FIS_ENTRY_UPDATE;

#ifdef __cplusplus
static_assert(sizeof(KIVO_MTD_INFO) == 32, "mtd_info_user layout");
static_assert(sizeof(KIVO_MTD_PLACEMENT) == 8, "placement layout");
static_assert(sizeof(KIVO_FIS_ENTRY_UPDATE) == 28, "FIS entry update layout");
#endif

/* MEMGETINFO into buffer (length at least 32; zeroed first). 0 or -1. */
int KIVOMTDGetDeviceInfo(const char *device, void *buffer, int length);

/* Reads the FIS directory records (256 bytes each) up to the 0xFF end record.
 * buffer NULL with size 0 only counts. *out_size = bytes of the records.
 * Returns the number of records or -1. */
int KIVOMTDGetPartitionInfo(const char *device, void *buffer, int size, int *out_size);

/* One MEMERASE over the whole partition. 0 or -1. */
int KIVOMTDErasePartition(const char *device);

int KIVOMTDLockPartition(const char *device);
int KIVOMTDUnlockPartition(const char *device);
/* lock 1: MEMLOCK the whole partition; any other value: MEMUNLOCK. 0 or -1. */
int KIVOMTDILock(const char *device, int lock);

/* Moves/resizes the partition of device to [address, address + length). 0 or -1. */
int KIVOMTDModifyPartitionSize(const char *device, uint32_t address, uint32_t length);

/* Rewrites the FIS directory record named entry->name; device is the FIS
 * directory partition's device. 0 or -1. */
int KIVOMTDModifyFISEntry(const char *device, const KIVO_FIS_ENTRY_UPDATE *entry);

#ifdef __cplusplus
}
#endif

#endif
