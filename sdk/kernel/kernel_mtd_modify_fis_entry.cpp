/*
 * Rewrites an FIS directory entry via the backend; a null entry gets EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdModifyFisEntry(int fd, const KernelFisEntryUpdate *entry)
{
    if (!entry)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, mtd_modify_fis_entry(fd, entry));
}
