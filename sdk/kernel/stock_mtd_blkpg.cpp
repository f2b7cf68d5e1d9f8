/*
 * Wraps a blkpg_partition in a BLKPG ioctl on an MTD master's descriptor and returns the ioctl's
 * result.
 */
#include <sys/ioctl.h>

#include "stock.h"

namespace kport::stock {

int mtd_blkpg(int master, int op, blkpg_partition partition)
{
    struct blkpg_ioctl_arg request {};
    request.op = op;
    request.datalen = sizeof partition;
    request.data = &partition;
    return ::ioctl(master, BLKPG, &request);
}

}  // namespace kport::stock
