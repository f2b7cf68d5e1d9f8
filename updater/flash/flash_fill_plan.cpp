/*
 * Builds the flash patch plan rows from the old FIS records. Each row's image size, or the old
 * data length when the image is absent, is turned into erase blocks. These are compared with the
 * partition's own blocks to give a balance, and summed. The sum is checked against the caller's
 * block limit, failing with ERR_NO_SPACE. records needs one entry per plan row, and
 * gEraseBlockSize must be nonzero.
 */
#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "flash/flash.h"
#include "run/run.h"

namespace flash {
namespace {

/* Blocks the row needs; fills datalen, size and fneedupdate. */
uint64_t plan_row(const char *caller, UPDT_PATCH_INFO &row, const FIS_DIR_ENTRY &old)
{
    struct stat st;
    const std::string image = work_path(row.file);
    // The partition keeps its old length; only the data length may change.
    row.size = old.size;
    if (stat(image.c_str(), &st) != 0) {
        SLIB_LOG_AS(caller, LOG_ERR, "file [%s] not included in the patch package ", row.file);
        row.datalen = old.data_length;
        row.fneedupdate = 0;
        return blocks_for(row.datalen, gEraseBlockSize);
    }
    row.datalen = uint32_t(uint64_t(st.st_size));
    row.fneedupdate = 1;
    return blocks_for(uint64_t(st.st_size), gEraseBlockSize);
}

int32_t clamp_to_int(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int fill_plan(const char *caller, const FIS_DIR_ENTRY *const records[], const char *label,
              const PlanLimit &limit)
{
    uint64_t total = 0;
    bool fits_counters = true;
    for (int i = 0; i < UPDTState()->nPatchInfo && i < UPDT_MAX_PATCH_ROWS; ++i) {
        UPDT_PATCH_INFO &row = UPDTPlanRows()[i];
        const uint64_t nblock = plan_row(caller, row, *records[i]);
        const uint64_t own = row.size / gEraseBlockSize;
        if (nblock > INT32_MAX || own > INT32_MAX)
            fits_counters = false;
        // Balance is own blocks minus needed blocks. For example, size 0x40000 with 16384-byte
        // blocks is 16 blocks; a 20000-byte image needs 2, so the balance is 14.
        row.balance = clamp_to_int(int64_t(own) - int64_t(std::min<uint64_t>(nblock, INT64_MAX / 2)));
        row.delta = 0;
        row.start = records[i]->flash_base;
        // Saturates at UINT64_MAX so a huge sum still exceeds the limit.
        total = nblock > UINT64_MAX - total ? UINT64_MAX : total + nblock;
        SLIBLog(LOG_ERR,
                "PATCHINFO: %s[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08X] nblock[%d] "
                "balance[%d] fneedupdate[%d]",
                label, row.part, row.file, row.start, int(row.size), row.datalen,
                clamp_to_int(int64_t(std::min<uint64_t>(nblock, INT32_MAX))), row.balance, row.fneedupdate);
    }
    if (total > limit.blocks || !fits_counters) {
        SLIB_LOG_AS(caller, LOG_ERR, "the binary size exceeds flash size limit(total = %d%s)",
                    clamp_to_int(int64_t(std::min<uint64_t>(total, INT32_MAX))), limit.unit);
        SLIB_ERR(ERR_NO_SPACE);
        return -1;
    }
    return 0;
}

} // namespace flash
