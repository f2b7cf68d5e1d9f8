/*
 * Reads an md array's sync status via the backend; a null output gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMdGetSyncStatus(int fd, KernelMdSyncStatus *status)
{
    if (!status)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, md_get_sync_status(fd, status));
}
