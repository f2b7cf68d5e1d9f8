/* MTD flash partitions: device information, the FIS directory listing, erase,
 * lock, and the appliance's requests that move a partition and rewrite one
 * FIS directory entry. Every call opens the device and closes it again. */
#ifndef SDK_MTD_H
#define SDK_MTD_H

#include <stdint.h>

#include <sdk/kernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* MEMGETINFO result (32 bytes) and the modify-FIS-entry argument (28 bytes):
 * the kernel port's records. */
typedef KernelMtdInfo KIVO_MTD_INFO;
typedef KernelFisEntryUpdate KIVO_FIS_ENTRY_UPDATE;

enum { KIVO_FIS_NAME_SIZE = KERNEL_FIS_NAME_LENGTH, KIVO_FIS_RECORD_SIZE = KERNEL_FIS_RECORD_SIZE };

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
