#include <string>

#include "lvm_internal.h"

extern "C" int KIVOBlkDevReadaheadSet(const char *path, unsigned int sectors)
{
    if (!vgsmith::IsToolOperand(path))
        return -1;
    return SLIB_NO_THROW(-1, [&]() -> int {
        // blockdev takes the count of 512-byte sectors as a plain number.
        if (!vgsmith::RunTool({"/sbin/blockdev", "--setra", std::to_string(sectors), path}).succeeded()) {
            SLIB_LOG_AT(LOG_ERR, "Failed to set '%s''s readahead to %ud ", path, sectors);
            return -1;
        }
        return 0;
    });
}
