#include <algorithm>
#include <cstdint>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "ErrUPDTAdjustPartitionSize";

/* The row with the greatest balance among those that may give blocks to row
 * short (not itself, not fixed); the earlier row wins a tie. -1 when none. */
int find_donor(const UPDT_PATCH_INFO *plan, int rows, int short_row)
{
    int donor = -1;
    for (int j = 0; j < rows; ++j) {
        if (j == short_row || UPDTIsFixedPartition(plan[j].part))
            continue;
        if (donor < 0 || plan[j].balance > plan[donor].balance)
            donor = j;
    }
    return donor;
}

/* Greatest balance of the eligible rows other than the donor. */
int64_t runner_up_balance(const UPDT_PATCH_INFO *plan, int rows, int short_row, int donor)
{
    int64_t best = INT64_MIN;
    for (int j = 0; j < rows; ++j) {
        if (j != short_row && j != donor && !UPDTIsFixedPartition(plan[j].part))
            best = std::max<int64_t>(best, plan[j].balance);
    }
    return best;
}

/* Gives row short_row the blocks it misses, one block at a time from the row
 * with the greatest balance. Blocks are moved in runs while the donor stays
 * strictly ahead of every other row, which is the same result. */
bool balance_row(UPDT_PATCH_INFO *plan, int rows, int short_row)
{
    UPDT_PATCH_INFO &needy = plan[short_row];
    while (needy.balance < 0) {
        const int donor = find_donor(plan, rows, short_row);
        if (donor < 0 || plan[donor].balance <= 0) {
            SLIB_LOG_AS(kName, LOG_ERR, "negative balance");
            SLIB_ERR(ERR_NO_SPACE);
            return false;
        }
        UPDT_PATCH_INFO &giver = plan[donor];
        const int64_t lead = int64_t(giver.balance) -
                             std::max<int64_t>(runner_up_balance(plan, rows, short_row, donor), 0);
        const int64_t run = std::clamp<int64_t>(std::min<int64_t>(-int64_t(needy.balance), lead), 1,
                                                giver.balance);
        giver.balance -= int32_t(run);
        giver.delta -= int32_t(run);
        needy.balance += int32_t(run);
        needy.delta += int32_t(run);
    }
    return true;
}

/* Moves every non-fixed row from the first resized one on; fails when a row
 * would leave the 32-bit flash address space. */
bool lay_out(UPDT_PATCH_INFO *plan, int rows)
{
    int64_t shift = 0; /* blocks */
    for (int i = 0; i < rows && plan[i].part != nullptr; ++i) {
        UPDT_PATCH_INFO &row = plan[i];
        if (UPDTIsFixedPartition(row.part) || (shift == 0 && row.delta == 0))
            continue;
        const int64_t start = int64_t(row.start) + int64_t(gEraseBlockSize) * shift;
        const int64_t size = int64_t(row.size) + int64_t(gEraseBlockSize) * row.delta;
        if (start < 0 || size < 0 || size > int64_t(UINT32_MAX) || start + size > int64_t(UINT32_MAX) + 1) {
            SLIB_LOG_AS(kName, LOG_ERR, "partition [%s] would lie outside the flash", row.part);
            SLIB_ERR(ERR_NO_SPACE);
            return false;
        }
        row.start = uint32_t(start);
        row.size = uint32_t(size);
        row.fneedupdate = 1;
        shift += row.delta;
    }
    return true;
}

} // namespace

extern "C" int ErrUPDTAdjustPartitionSize(UPDT_PATCH_INFO *plan, int rows)
{
    if (plan == nullptr || rows <= 0 || rows > UPDT_MAX_PATCH_ROWS) {
        SLIB_LOG_FN(LOG_ERR, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < rows; ++i) {
        if (!balance_row(plan, rows, i))
            return -1;
    }
    return lay_out(plan, rows) ? 0 : -1;
}
