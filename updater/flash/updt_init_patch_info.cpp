/*
 * Checks a FIS listing and builds the update plan from it. UPDTInitPatchInfo first reads the erase
 * block size of the FIS Directory device into gEraseBlockSize. It then measures the usable flash
 * from the kernel's start to the directory's end, checks the layout and maps each plan row to its
 * listing record by name. fill_plan then works with those records and a limit of that many erase
 * blocks.
 */
#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "UPDTInitPatchInfo";

struct FlashExtent {
    uint64_t size; /* bytes from the kernel to the end of the FIS directory */
};

/* Flash size from the "FIS Directory" and "zImage" records; false when the
 * listing does not describe a usable flash. */
bool flash_extent(const FIS_DIR_ENTRY *listing, int count, FlashExtent &out)
{
    // A missing zImage leaves kernel_addr at 0, so the extent is measured from address 0; a later
    // record with the same name overwrites an earlier one.
    uint64_t dir_addr = 0, dir_size = 0, kernel_addr = 0;
    for (int i = 0; i < count; ++i) {
        const std::string_view name = flash::fis_name(listing[i]);
        if (flash::same_name(name, "FIS Directory")) {
            dir_addr = listing[i].flash_base;
            dir_size = listing[i].size;
        } else if (flash::same_name(name, "zImage")) {
            kernel_addr = listing[i].flash_base;
        }
    }
    if (dir_size == 0 || dir_addr <= kernel_addr) {
        SLIB_LOG_AS(kName, LOG_ERR, "ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx", (unsigned long)dir_addr,
                    (unsigned long)kernel_addr, (unsigned long)dir_size);
        SLIB_LOG_AS(kName, LOG_ERR, "flashsize == 0");
        return false;
    }
    // The directory must end at or below 4 GiB. Example: a kernel at 0x40000 and a directory at
    // 0xFE0000 of size 0x20000 give 0x1000000 - 0x40000 = 0xFC0000 bytes.
    if (dir_addr + dir_size > uint64_t(UINT32_MAX) + 1) {
        SLIB_LOG_AS(kName, LOG_ERR, "FIS Directory ends beyond the flash address space");
        return false;
    }
    out.size = dir_addr + dir_size - kernel_addr;
    return true;
}

bool read_erase_block_size()
{
    const char *device = SzUPDTGetDeviceByName("FIS Directory");
    KIVO_MTD_INFO info{};
    if (device == nullptr || KIVOMTDGetDeviceInfo(device, &info, sizeof info) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get device info");
        return false;
    }
    // This global is the divisor for the block limit, so the zero check keeps UPDTInitPatchInfo
    // from dividing by zero.
    gEraseBlockSize = info.erasesize;
    if (gEraseBlockSize == 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "gEraseBlockSize == 0");
        return false;
    }
    return true;
}

} // namespace

extern "C" int UPDTInitPatchInfo(const FIS_DIR_ENTRY *listing, int count)
{
    if (listing == nullptr || count <= 0) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!read_erase_block_size())
        return -1;
    FlashExtent flash{};
    if (!flash_extent(listing, count, flash) || !flash::layout_fits(kName, listing, count, false)) {
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    SLIBLog(LOG_ERR, "flashsize = 0x%08X, eraseblock = 0x%08X", unsigned(flash.size), gEraseBlockSize);
    const FIS_DIR_ENTRY *records[UPDT_MAX_PATCH_ROWS] = {};
    // Rows past UPDT_MAX_PATCH_ROWS get no record, and a single unknown name fails the whole call.
    for (int row = 0; row < UPDTState()->nPatchInfo && row < UPDT_MAX_PATCH_ROWS; ++row) {
        const int idx = GetIdxByName(UPDTPlanRows()[row].part, listing, count);
        if (idx < 0) {
            SLIB_LOG_FN(LOG_ERR, "get idx of partition %d [%s] fail", row, UPDTPlanRows()[row].part);
            return -1;
        }
        records[row] = &listing[idx];
    }
    // Example: 0xFC0000 bytes with 0x20000-byte erase blocks allow 126 blocks.
    const flash::PlanLimit limit{flash.size / gEraseBlockSize,
                                 ""};
    const char *caller = __func__;
    return SLIB_NO_THROW(-1, [&] { return flash::fill_plan(caller, records, "part", limit); });
}
