/*
 * Builds one heap-allocated KIVO_RAID_DISK from an md member's sysfs directory ".../dev-<name>".
 * The device path "/dev/<name>" comes from the directory name. The status comes from the member's
 * "state" file, and from its "slot" file as well when the member is a spare. member_name and
 * set_member_path turn the directory into the path, while read_member_file and member_status read
 * the kernel's word lists and map them to KIVO_RAID_DISK_* values. The record is calloc'ed and
 * passed to the caller only after both steps succeed; on any failure it is freed and -1 is
 * returned with the error code set.
 */
#include <sdk/error.h>
#include <sdk/raid.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "raid_internal.h"

namespace {

/* Sysfs line buffer of the member's state and slot files. */
constexpr int kStateLineSize = 32;

/* The member name: the last component of ".../dev-<name>" without "dev-". */
std::string_view member_name(std::string_view dir)
{
    // Trailing slashes are dropped, so ".../dev-sda1/" still yields "sda1"; the size > 1 test
    // keeps a lone "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    size_t slash = dir.rfind('/');
    // Without a slash the whole text is the last component.
    std::string_view last = slash == std::string_view::npos ? dir : dir.substr(slash + 1);
    if (!last.starts_with("dev-"))
        return {};
    // Example: "/sys/block/md0/md/dev-sda3" gives "sda3"; a last component without the "dev-"
    // prefix gives an empty name.
    return last.substr(4);
}

// Writes "/dev/<name>" into disk.path and returns 0, or returns -1 with ERR_INVALID_PATH when the
// name is empty or would not fit.
int set_member_path(KIVO_RAID_DISK &disk, const char *dir)
{
    std::string_view name = member_name(dir);
    // sizeof("/dev/") is 6 because it counts the NUL, so a name of N characters needs N + 6 bytes
    // and the terminator always fits.
    if (name.empty() || name.size() + sizeof("/dev/") > sizeof(disk.path)) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to strstr %s, errno=%m", dir);
        SLIB_ERR(ERR_INVALID_PATH);
        return -1;
    }
    std::snprintf(disk.path, sizeof(disk.path), "/dev/%.*s", static_cast<int>(name.size()), name.data());
    return 0;
}

// Reads the first line of dir/file into line and returns 0; on -1 the error code is the one
// KIVORaidFileReadLine set.
int read_member_file(const char *dir, const char *file, char (&line)[kStateLineSize])
{
    std::string path = std::string(dir) + "/" + file;
    if (KIVORaidFileReadLine(path.c_str(), line, sizeof(line)) < 0) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to get status from %s, errno=0X%X", dir, SLIBErrorGet());
        return -1;
    }
    return 0;
}

/* Member status from the kernel's state words (and the slot of a spare). */
int member_status(const char *dir, int &status)
{
    using slib::raid::has_word;
    char state[kStateLineSize] = {};
    if (read_member_file(dir, "state", state) < 0)
        return -1;
    // The tests run in priority order, so a member that lists both faulty and in_sync is reported
    // faulty.
    if (has_word(state, "faulty")) {
        status = KIVO_RAID_DISK_FAULTY;
    } else if (has_word(state, "error")) {
        status = KIVO_RAID_DISK_ERROR;
    } else if (has_word(state, "in_sync")) {
        status = KIVO_RAID_DISK_IN_SYNC;
    } else if (has_word(state, "spare")) {
        // The slot file is read only for a spare: "none" gives SPARE_NO_SLOT, and any other slot
        // gives SPARE_SLOT.
        char slot[kStateLineSize] = {};
        if (read_member_file(dir, "slot", slot) < 0)
            return -1;
        status = has_word(slot, "none") ? KIVO_RAID_DISK_SPARE_NO_SLOT : KIVO_RAID_DISK_SPARE_SLOT;
    } else {
        // A state holding none of the four words, including an empty one, counts as in sync.
        status = KIVO_RAID_DISK_IN_SYNC;
    }
    return 0;
}

}  // namespace

// Creates the disk record for dir in *out and returns 0; on -1 the error is set and *out is left
// untouched.
extern "C" int KIVORaidDiskCreate(const char *dir, KIVO_RAID_DISK **out)
{
    if (!dir || !out) {
        SLIB_LOG_AT(LOG_DEBUG, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // calloc zeroes the record, so next is null; Malloced frees it on every early return.
    slib::Malloced<KIVO_RAID_DISK> disk(static_cast<KIVO_RAID_DISK *>(std::calloc(1, sizeof(KIVO_RAID_DISK))));
    if (!disk) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to calloc, errno=%m");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&]() -> int {
        if (set_member_path(*disk, dir) < 0) {
            SLIB_LOG_AT(LOG_DEBUG, "Failed to get path from %s ,errno=0X%X", dir, SLIBErrorGet());
            return -1;
        }
        // The status is written straight into the record; only after it succeeds does release hand
        // ownership to the caller.
        if (member_status(dir, disk->status) < 0)
            return -1;
        *out = disk.release();
        return 0;
    });
}
