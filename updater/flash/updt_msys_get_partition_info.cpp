/*
 * Builds FIS-style records for the single-device layout from the kernel's partition table on
 * /dev/mtd0. Each of the UPDT_MSYS_PARTITIONS records is zeroed, named by name_record, and given
 * the table's length and data length. Its flash_base is placed right after the previous partition.
 * On success the count of records is returned.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sdk/kernel.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

/* Partition i is named after plan row i; the layout always has 8 partitions
 * and a plan with fewer rows leaves the rest named by their device. */
void name_record(FIS_DIR_ENTRY &record, int i)
{
    // A plan row with a null part name also falls back to the device name, such as mtd3.
    if (i < UPDTState()->nPatchInfo && UPDTPlanRows()[i].part != nullptr)
        snprintf(record.name, sizeof record.name, "%s", UPDTPlanRows()[i].part);
    else
        snprintf(record.name, sizeof record.name, "mtd%d", i);
}

} // namespace

extern "C" int UPDTMSysGetPartitionInfo(FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS])
{
    if (records == nullptr) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const slib::Fd mtd0(open("/dev/mtd0", O_RDWR | O_CLOEXEC));
    if (mtd0.get() < 0) {
        SLIB_LOG_FN(LOG_ERR, "fail to open /dev/mtd0, errno = %d", errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    KernelMsysPartition table[KERNEL_MSYS_PARTITIONS] = {};
    if (KernelMsysGetTable(mtd0.get(), table) != 0) {
        SLIB_LOG_FN(LOG_ERR, "fail to get partition information, errno = %d", errno);
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    uint64_t address = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        // Addresses are summed in 64 bits; a layout running past UINT32_MAX fails because
        // flash_base is stored as uint32_t.
        if (address + table[i].length > UINT32_MAX) {
            SLIB_LOG_FN(LOG_ERR, "fail to get partition information, errno = %d", EOVERFLOW);
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        FIS_DIR_ENTRY &record = records[i];
        memset(&record, 0, sizeof record);
        name_record(record, i);
        // Example: lengths 0x20000 and 0x300000 give bases 0 and 0x20000, and the third partition
        // starts at 0x320000.
        record.flash_base = uint32_t(address);
        record.size = table[i].length;
        record.data_length = table[i].data_length;
        address += table[i].length;
    }
    return UPDT_MSYS_PARTITIONS;
}
