/* Flash image update: the FIS directory and the patch plan, partition backup,
 * write, verify and roll-back, the single-device layout, and the repair of a
 * known-bad FIS directory. */
#ifndef UPDATER_FLASH_H
#define UPDATER_FLASH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RedBoot FIS image descriptor, 256 bytes, native (little-endian) words. */
typedef struct {
    char name[16]; /* zero-terminated (not trusted: may fill all 16 bytes) */
    uint32_t flash_base;
    uint32_t mem_base;
    uint32_t size;
    uint32_t entry_point;
    uint32_t data_length;
    uint8_t reserved[212];
    uint32_t desc_cksum;
    uint32_t file_cksum;
} FIS_DIR_ENTRY;

/* One row of the flash patch plan. */
typedef struct {
    const char *part;    /* partition name, as in the model table */
    const char *file;    /* image file in the working directory */
    uint32_t start;      /* flash address after the update */
    uint32_t datalen;    /* bytes of image data */
    uint32_t size;       /* partition length after the update */
    int32_t balance;     /* erase blocks to spare (negative: missing) */
    int32_t delta;       /* erase blocks added (+) or taken (-) by the resize */
    int32_t fneedupdate; /* 1: the partition is rewritten */
} UPDT_PATCH_INFO;

#ifdef __cplusplus
static_assert(sizeof(FIS_DIR_ENTRY) == 256, "FIS record layout");
#endif

enum {
    UPDT_MAX_PATCH_ROWS = 8,
    UPDT_WRITE_CHUNK = 16384,
    UPDT_VERIFY_CHUNK = 8192,
    UPDT_PATCH_TRIES = 3,
    UPDT_MSYS_PARTITIONS = 8,
    UPDT_MSYS_ERASE_BLOCK = 16384,
    UPDT_MSYS_BLOCKS = 967,
};

#define UPDT_BACKUP_DIR "b@ckup"

/* Erase-block size of the flash, set by UPDTInitPatchInfo / UPDTMSysInitPatchInfo. */
extern uint32_t gEraseBlockSize;

/* FIS directory and the patch plan */
const char *SzUPDTGetDeviceByName(const char *name);
int GetIdxByName(const char *name, const FIS_DIR_ENTRY *listing, int count);
int UPDTIsFixedPartition(const char *name);
int UPDTNeedResize(const UPDT_PATCH_INFO *plan, int rows);
int UPDTInitPatchInfo(const FIS_DIR_ENTRY *listing, int count);
int ErrUPDTAdjustPartitionSize(UPDT_PATCH_INFO *plan, int rows);

/* Backup, write, verify, roll-back */
int UPDTBackupOldPartition(const FIS_DIR_ENTRY *listing, int count);
int UPDTDoPatch(const FIS_DIR_ENTRY *listing, int count);
int UPDTRollBack(const FIS_DIR_ENTRY *listing, int count);
int UPDTCopyFile(const char *source, const char *device, uint64_t needed, size_t chunk);
int UPDTVerifyFile(const char *source, const char *device, uint64_t needed, size_t chunk);

/* Single-device layout; letter is the run's progress letter (in and out).
 * Returns the exit code 0, 15, 17, 18, 19 or 20. */
int UPDTMSysUpdate(char *letter);
int UPDTMSysGetPartitionInfo(FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS]);
int UPDTMSysInitPatchInfo(const FIS_DIR_ENTRY *records, int count);
int UPDTMSysFormat(const uint32_t *counts, int count);
int UPDTMSysDoPatch(const FIS_DIR_ENTRY *records, int count, int *repartitioned);
int UPDTMSysRollBack(const FIS_DIR_ENTRY *records, int count, int repartitioned);

/* Rewrites the FIS directory partition with the built-in six-entry directory. */
int RecoverFISDirTable_X7K2Plus_V284(void);

#ifdef __cplusplus
}
#endif

#endif
