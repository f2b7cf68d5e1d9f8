/* Helpers shared by the flash update steps. */
#ifndef UPDATER_FLASH_INTERNAL_H
#define UPDATER_FLASH_INTERNAL_H

#include <sys/types.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include <sdk/error.h>

#include "flash.h"
#include "updt_raii.h"

/* "<function>(<line>): <text>" for helpers that log on behalf of a public function. */
#define FLASH_LOG_FN(function, fmt, ...) \
    SLIBLog(LOG_ERR, "%s(%d): " fmt, (function), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

namespace flash {

/* Owns one file descriptor; closed when it goes out of scope. */
using Fd = UpdtFd;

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

/* Rewrites the FIS directory entry of name (cut to 15 characters) with the
 * three values through the kernel; 0 or -1. */
int set_fis_entry(std::string_view name, uint32_t flash_base, uint32_t size, uint32_t data_length);

/* Block limit of the plan and the message ("%s(%d): ...%d...") when exceeded. */
struct PlanLimit {
    uint64_t blocks;
    const char *message;
};
/* Fills rows 0..gnPatchInfo-1 of the plan from their old records (new image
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

/* Runs body; an allocation failure becomes the out-of-memory code and -1,
 * so no exception leaves the C interface. */
template <typename Body> int guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
}

} // namespace flash

#endif
