#include <sdk/lock.h>

#include "lock_table.h"

/* In a forked child: closing its copies leaves the parent's locks in place
 * (flock locks belong to the open file description the parent still holds). */
extern "C" int SLIBFileLockCloseAll(void)
{
    int result = 0;
    for (slib::lock::Entry &entry : slib::lock::table()) {
        if (entry.stream == nullptr)
            continue;
        if (std::fclose(entry.stream) != 0)
            result = -1;
        entry.stream = nullptr;
        entry.holds = 0;
        entry.operation = 0;
    }
    return result;
}
