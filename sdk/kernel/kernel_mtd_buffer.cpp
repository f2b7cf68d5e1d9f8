/*
 * Passes the MTD buffer reserve request straight to the process's backend.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelMtdBuffer(int reserve)
{
    return KPORT_CALL(int, mtd_buffer(reserve));
}
