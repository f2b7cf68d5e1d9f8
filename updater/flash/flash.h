/* The flash room: the FIS directory and the patch plan, partition backup,
 * write, verify and roll-back, the FIS and single-device update sequences,
 * and the repair of a known-bad FIS directory. */
#ifndef UPDATER_FLASH_FLASH_H
#define UPDATER_FLASH_FLASH_H

#include <stddef.h>
#include <stdint.h>

#include <sdk/kernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RedBoot FIS image descriptor, 256 bytes: the kernel port's record, which the
 * stock kernel's FIS entry update patches too. */
typedef KernelFisRecord FIS_DIR_ENTRY;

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
/* Beside "b@ckup": present while the flash may be inconsistent (see flash_record.cpp). */
#define UPDT_FLASH_RECORD "fl@shing"

/* Erase-block size of the flash, set by UPDTInitPatchInfo / UPDTMSysInitPatchInfo. */
extern uint32_t gEraseBlockSize;

/* 1 when the kernel reports the single-device flash layout, else 0. */
int UPDTIsMSysLayout(void);
/* Logs the partition count and one line per FIS record of the listing. */
void UPDTLogPartitionListing(const FIS_DIR_ENTRY *listing, int records);
/* Moves "hda1.tgz" of the working directory, when there, to the volume as
 * "KivoUpgrade.tar.gz"; a failure is logged under caller's name. */
void UPDTMovePackageArchive(const char *caller);
/* Removes the "b@ckup" directory of the working directory (result ignored). */
void UPDTRemoveBackupDir(void);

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

/* The FIS flash sequence: reads the directory, plans, backs up (unless a
 * group update), writes, then runs afterWrite (may be null; 0 or the exit
 * code that undoes the write); a failed write or afterWrite rolls back.
 * letter is the run's progress letter (in and out). Returns the exit code
 * 0, 15, 16, 18, 19, 20 or afterWrite's. */
int UPDTFlashFis(char *letter, int (*afterWrite)(char *letter));

/* Single-device layout, with the configuration update after the write;
 * letter as above. Returns the exit code 0, 15, 17, 18, 19 or 20. */
int UPDTMSysUpdate(char *letter);
/* The same with afterWrite instead of the configuration update. */
int UPDTMSysUpdateThen(char *letter, int (*afterWrite)(char *letter));
int UPDTMSysGetPartitionInfo(FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS]);
int UPDTMSysInitPatchInfo(const FIS_DIR_ENTRY *records, int count);
int UPDTMSysFormat(const uint32_t *counts, int count);
int UPDTMSysDoPatch(const FIS_DIR_ENTRY *records, int count, int *repartitioned);
int UPDTMSysRollBack(const FIS_DIR_ENTRY *records, int count, int repartitioned);

/* Rewrites the FIS directory partition with the built-in six-entry directory. */
int RecoverFISDirTable_X7K2Plus_V284(void);

#ifdef __cplusplus
}

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/internal/toolkit.h>

/* Helpers shared by the flash update steps. */
namespace flash {

/* Reads until size bytes or end of file; bytes read, or -1. */
ssize_t read_full(int fd, void *buffer, size_t size);
/* Writes all size bytes of image data to a partition through the kernel
 * port, continuing after partial writes; false on failure. */
bool write_to_flash(int fd, const void *buffer, size_t size);

/* Record name bounded by its 16-byte field: flash may hold an unterminated one. */
std::string_view fis_name(const FIS_DIR_ENTRY &entry);

/* ASCII case-insensitive equality, as the partition names are matched. */
bool same_name(std::string_view a, std::string_view b);

/* Erase blocks needed for bytes (rounded up); block must not be 0. */
constexpr uint64_t blocks_for(uint64_t bytes, uint64_t block)
{
    return bytes / block + (bytes % block != 0 ? 1 : 0);
}

/* "<working directory>/<name>" and "<working directory>/b@ckup/mtd_<name>". */
std::string work_path(std::string_view name);
std::string backup_path(std::string_view name);

bool file_exists(const std::string &path);
/* fsync of a file or directory by path; false on failure. */
bool sync_path(const std::string &path);

/* The dd command line as the logs show it: /bin/dd if="<from>" of="<to>" bs=<block>
 * [count=<blocks>] (count 0: the whole input). */
std::string dd_text(const std::string &from, const std::string &to, unsigned block, uint64_t count = 0);
/* Runs that dd without a shell (the paths carry names read from flash and the
 * working directory), with the same arguments; 0 or -1. */
int run_dd(const std::string &from, const std::string &to, unsigned block, uint64_t count = 0);

/* False (logged) when a row to be rewritten from its image has an image
 * larger than its partition: refused before anything is erased. */
bool planned_images_fit(const char *caller);

/* Streams up to needed bytes of the image source in chunks of chunk bytes;
 * per chunk calls on_chunk(device descriptor, data, length, offset), which
 * logs its own failure and returns false, then counts the chunk in the write
 * progress. An image shorter than needed is logged and still succeeds.
 * caller names the public function in the messages. 0 or -1. */
using ChunkAction = bool (*)(void *context, int device_fd, const char *data, size_t length, uint64_t offset);
int stream_image(const char *caller, const char *source, const char *device, int device_flags,
                 uint64_t needed, size_t chunk, ChunkAction on_chunk, void *context);

/* False (logged under caller) when two partitions of the directory overlap or
 * one ends past the FIS directory, the top of the flash; planned: with the
 * places and lengths of the plan for the partitions it plans. */
bool layout_fits(const char *caller, const FIS_DIR_ENTRY *listing, int count, bool planned);

/* Writes, verifies and enters in the FIS directory every partition the plan
 * marks, in order, marking each done in the record, and removes the record
 * after the last; 0 or -1 (logged as UPDTDoPatch). */
int patch_planned_rows();

/* The FIS sequence after a successful write: logs, progress P 100, then
 * afterWrite (may be null); 0 or the exit code that undoes the write. */
int after_patch(char *letter, int (*afterWrite)(char *));
/* Rolls the plan's partitions back to listing, logging a failure. */
void roll_back_fis(const FIS_DIR_ENTRY *listing, int count);
/* The flash sequence (FIS or single-device) of a run that found "fl@shing":
 * completes the recorded plan from the package when it is the recorded one,
 * else restores the old flash from "b@ckup"; the exit code (0 or afterWrite's
 * after completing; 20 after restoring, or when neither can be done, and then
 * the record and "b@ckup" stay). */
int resume_flash(char *letter, bool single, int (*afterWrite)(char *));

/* Single-device: formats the device to the plan's sizes when resize (then
 * *repartitioned = 1), writes every partition the plan marks (all of them
 * after a format) from its image or its backup copy, marking each done in
 * the record, and removes the record after the last; 0 or -1. */
int msys_write_planned(const FIS_DIR_ENTRY *records, int count, bool resize, int *repartitioned);
/* What follows a successful single-device write (progress, afterWrite, the
 * completion message); 0 or afterWrite's code. */
int msys_after_patch(char *letter, int (*afterWrite)(char *));
void msys_roll_back(const FIS_DIR_ENTRY *records, int repartitioned);

/* Rewrites the FIS directory entry of name (cut to 15 characters) with the
 * three values through the kernel; 0 or -1. */
int set_fis_entry(std::string_view name, uint32_t flash_base, uint32_t size, uint32_t data_length);

/* Block limit of the plan, and the unit after the total in the message
 * when it is exceeded ("" or " blocks"). */
struct PlanLimit {
    uint64_t blocks;
    const char *unit;
};
/* Fills the rows of the plan from their old records (new image
 * from the working directory, or the old data length when the package has
 * none) and checks the total against the limit. label names the partition
 * in the row's log line ("part" or "partition"). 0 or -1. */
int fill_plan(const char *caller, const FIS_DIR_ENTRY *const records[], const char *label,
              const PlanLimit &limit);

/* Byte counts of the write phase: the progress goes from 60 to 100 as done
 * approaches total. */
struct WriteProgress {
    uint64_t total = 0;
    uint64_t done = 0;
    int reported = -1; /* last value written; a chunk that does not move it writes nothing */
};
WriteProgress &write_progress();
void report_write_progress();

/* The record of a flash update in progress ("fl@shing" in the working
 * directory). Written durably before the first erase (or format), updated as
 * each partition is done, removed once the flash is consistent again, new or
 * old; while it is there the run never backs up over "b@ckup" nor removes it,
 * and the next run completes or restores the flash before anything else. */
struct RecordRow {
    std::string name;                                     /* old directory record; backup copy mtd_<name> */
    uint32_t old_start = 0, old_size = 0, old_datalen = 0;
    int plan = -1;                                        /* plan row, -1: none (single-device) */
    uint32_t start = 0, size = 0, datalen = 0;            /* planned */
    int update = 0;                                       /* rewritten by the plan */
    std::string image = "-";                              /* SHA-256 of its image, "-": none */
    int done = 0;                                         /* written, verified, entry rewritten */
};
struct FlashRecord {
    bool single = false;        /* single-device layout */
    bool backup = false;        /* "b@ckup" was made before the first erase */
    bool repartitioned = false; /* single-device: the plan formats the device */
    std::string version;        /* SHA-256 of the package's VERSION, "-": none */
    std::vector<RecordRow> rows;
};
std::string record_path();
bool record_present();
bool write_record(const FlashRecord &record);
/* The record, or nothing when it is missing or malformed. */
std::optional<FlashRecord> read_record();
/* Removes the record once the flash is consistent (a failure is logged under caller). */
void end_record(const char *caller);

/* Records the plan (after any resize) against the old directory (FIS: by
 * name; single-device: by position) and the package; false (logged under
 * caller) when it cannot be made durable, and then nothing may be erased. */
bool begin_record(const char *caller, const FIS_DIR_ENTRY *listing, int count, bool single, bool repartitioned);
/* The record a resuming run found becomes the one it keeps up to date. */
void adopt_record(const FlashRecord &record);
/* Marks a plan row done and rewrites the record (a failure is logged). */
void record_row_done(const char *caller, int plan);
/* Puts the recorded plan into the plan rows; false when the record does not
 * fit this model's table or layout. */
bool load_plan(const FlashRecord &record, bool single);
/* Whether the working directory holds the package the record names. */
bool same_package(const FlashRecord &record);
/* The old directory records of the recorded rows. */
std::vector<FIS_DIR_ENTRY> old_listing(const FlashRecord &record);
/* Whether "b@ckup" holds a whole copy of every partition a restore needs. */
bool backup_complete(const FlashRecord &record);

} // namespace flash
#endif

#endif
