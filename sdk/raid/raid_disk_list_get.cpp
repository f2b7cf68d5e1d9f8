/*
 * Lists the members of the md array named by path. The array number selects the sysfs glob
 * "/sys/block/mdN/md/dev-*", and each match becomes a record through KIVORaidDiskCreate that is
 * pushed onto a singly linked list. An array without member directories yields a null list and 0.
 */
#include <sdk/error.h>
#include <sdk/raid.h>

#include <glob.h>

#include <cstdio>

#include "raid_internal.h"

namespace {

// Owns a glob_t and calls globfree when it leaves scope, on every return path.
class GlobResult {
public:
    GlobResult() = default;
    ~GlobResult() { globfree(&result_); }
    GlobResult(const GlobResult &) = delete;
    GlobResult &operator=(const GlobResult &) = delete;
    glob_t *get() noexcept { return &result_; }

private:
    glob_t result_{};
};

}  // namespace

extern "C" int KIVORaidDiskListGet(const char *path, KIVO_RAID_DISK **out)
{
    if (!path || !out) {
        SLIB_LOG_AT(LOG_DEBUG, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const int md = slib::raid::md_number_of(path, SLIB_SOURCE, __LINE__);
    if (md < 0)
        return -1;
    char pattern[64];
    // 64 bytes hold the pattern for any int array number.
    std::snprintf(pattern, sizeof(pattern), "/sys/block/md%d/md/dev-*", md);

    GlobResult found;
    int rc = glob(pattern, 0, nullptr, found.get());
    // No matching member directory is not an error: *out becomes null.
    if (rc == GLOB_NOMATCH) {
        *out = nullptr;
        return 0;
    }
    if (rc != 0) {
        SLIB_LOG_AT(LOG_DEBUG, "failed to glob '%s', errno=%m", pattern);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    KIVO_RAID_DISK *list = nullptr;
    for (size_t i = 0; i < found.get()->gl_pathc; ++i) {
        const char *dir = found.get()->gl_pathv[i];
        KIVO_RAID_DISK *disk = nullptr;
        if (KIVORaidDiskCreate(dir, &disk) < 0) {
            SLIB_LOG_AT(LOG_DEBUG, "Failed to create disk info from %s ,errno=0X%X", dir, SLIBErrorGet());
            // A failed member frees the records built so far, so *out stays unset and nothing
            // leaks.
            KIVORaidDiskListFree(list);
            return -1;
        }
        // glob sorts its matches because GLOB_NOSORT is not passed; pushing at the head reverses
        // that order, so the list runs from the last name to the first.
        KIVORaidDiskListPush(&list, disk);
    }
    *out = list;
    return 0;
}
