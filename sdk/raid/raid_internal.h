/* Pieces shared by the RAID information functions. */
#ifndef SDK_RAID_INTERNAL_H
#define SDK_RAID_INTERNAL_H

#include <string_view>

#include <sdk/internal/toolkit.h>

namespace slib::raid {

/* N of a path "/dev/mdN" (decimal digits only, nothing after them); -1 otherwise. */
SLIB_HIDDEN int md_number(const char *path) noexcept;
/* md_number, but a path without one is logged ("invalide path ...") and
 * ERR_MD_PATH set as the caller's own (source file and line). */
SLIB_HIDDEN int md_number_of(const char *path, const char *file, int line) noexcept;
/* RAID type (KIVO_RAID_TYPE_*) of an md level; 0 for levels without one. */
SLIB_HIDDEN int type_from_level(int level) noexcept;
/* Disk index of a member path: "/dev/sd" plus exactly two characters, the
 * first a lower-case letter (as in "/dev/sda3"): that letter minus 'a'; else -1. */
SLIB_HIDDEN int disk_index(const char *member_path) noexcept;
/* True when a comma-separated sysfs word list (such as "in_sync,write_mostly")
 * holds the word exactly. */
SLIB_HIDDEN bool has_word(std::string_view list, std::string_view word) noexcept;

/* Sets the error of a failed md request as the caller's own (source file and
 * line): ERR_NO_DEVICE for ENODEV, else ERR_SYSTEM after the debug line
 * "Failed to ioctl for <subject>, errno=%m". Always -1. */
SLIB_HIDDEN int md_request_failed(const char *subject, const char *file, int line) noexcept;

}  // namespace slib::raid

#endif
