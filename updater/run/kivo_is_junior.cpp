/*
 * Decides whether the device belongs to the junior model class. It looks first at the unique
 * platform id in the defaults file. Only when that id is long enough but carries no junior mark
 * does it look at the kernel's hardware version string, which must end in "-j". A missing or
 * unreadable source counts as not junior.
 */
#include <cstdio>
#include <string_view>

#include <sdk/conf.h>
#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kHwVersionFile = "/proc/sys/kernel/kivo_hw_version";


enum class IdVerdict { Junior, LookAtHardware, Normal };

IdVerdict JudgePlatformId()
{
    char unique[100];
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "unique", unique, sizeof(unique), 0) <= 0) {
        return IdVerdict::Normal;
    }
    const std::string_view id(unique);
    // An id shorter than 6 characters, such as "abc", counts as normal without the hardware being
    // read.
    if (id.size() < 6) {
        return IdVerdict::Normal;
    }
    if (id.starts_with("sdkdebug") || id.ends_with("_junior")) {
        return IdVerdict::Junior;
    }
    return IdVerdict::LookAtHardware;
}

bool IsJuniorHardware()
{
    slib::File file(fopen(kHwVersionFile, "r"));
    if (!file) {
        return false;
    }
    char line[100];
    if (fgets(line, sizeof(line), file.get()) == nullptr) {
        return false;
    }
    std::string_view version(line);
    // Only a newline is dropped: a file without one keeps its last character.
    if (version.ends_with('\n')) {
        version.remove_suffix(1);
    }
    // For example, "2.1-j\n" becomes "2.1-j" and counts as junior, and "-j" alone also passes,
    // since its size is 2.
    return version.size() >= 2 && version.ends_with("-j");
}

}  // namespace

extern "C" int KIVOIsJunior(void)
{
    switch (JudgePlatformId()) {
    case IdVerdict::Junior:
        return 1;
    case IdVerdict::LookAtHardware:
        return IsJuniorHardware() ? 1 : 0;
    case IdVerdict::Normal:
        break;
    }
    return 0;
}
