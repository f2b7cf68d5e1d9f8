/*
 * Reports 1 when the name matches one of four fixed partition names, and 0 for null or any other
 * name.
 */
#include "flash/flash.h"

extern "C" int UPDTIsFixedPartition(const char *name)
{
    static constexpr const char *fixed[] = {"kivocfg", "vendor", "RedBoot Config", "FIS Directory"};
    if (name == nullptr)
        return 0;
    for (const char *candidate : fixed) {
        if (flash::same_name(candidate, name))
            return 1;
    }
    return 0;
}
