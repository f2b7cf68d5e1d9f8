/*
 * Frees each of count backup set records and then the array, but only for the two known backup
 * types. A bad type frees nothing.
 */
#include <cstdlib>

#include "backup_internal.h"

extern "C" void KIVOBackupConfFreeAll(void **sets, int count, int type)
{
    if (type != BACKUP_TYPE_NETBKP && type != BACKUP_TYPE_LOCALBKP) {
        SLIB_LOG_AT(LOG_ERR, "Failed to free backup conf struct due to bad backup type [%d]!", type);
        return;
    }
    if (sets == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        std::free(sets[i]);
    std::free(static_cast<void *>(sets));
}
