// The flash patch plan's resize: given rows with the erase blocks each has to spare or misses,
// a successful adjustment leaves no row short, takes blocks only from partitions that may
// change (the fixed ones keep their start and size), conserves the blocks, and lays the moved
// partitions out so that neighbours that touched before still touch: nothing overlaps.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "flash/flash.h"
#include "fuzz_support.h"

namespace {

const char *const names[] = {"zImage", "rd.gz", "hda1", "kivocfg", "vendor", "RedBoot Config", "FIS Directory",
                             "RedBoot"};

uint32_t word(storalis::fuzz::Input &in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | in.byte();
    return value;
}

int64_t total(const std::vector<UPDT_PATCH_INFO> &plan, int32_t UPDT_PATCH_INFO::*field)
{
    int64_t sum = 0;
    for (const auto &row : plan)
        sum += row.*field;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const int shape = in.byte();
    gEraseBlockSize = 1u << (12 + shape % 6);
    std::vector<UPDT_PATCH_INFO> plan(1 + (shape >> 4) % UPDT_MAX_PATCH_ROWS);
    const bool contiguous = shape & 8;
    uint32_t next = 0xf0000000u;
    for (auto &row : plan) {
        row.part = names[in.byte() % (sizeof names / sizeof names[0])];
        row.file = row.part;
        row.size = word(in) & ~(gEraseBlockSize - 1);
        row.start = contiguous ? next : word(in) & ~(gEraseBlockSize - 1);
        next = row.start + row.size;
        // The adjustment hands blocks over one at a time. A NOR flash of 64 MiB in 64 KiB blocks
        // (more than such an appliance carries) has 1024 of them: no row spares or misses more.
        row.balance = static_cast<int32_t>(word(in) % (2u << 10)) - (1 << 10);
        row.datalen = row.size;
    }
    const std::vector<UPDT_PATCH_INFO> before = plan;
    const int need = UPDTNeedResize(plan.data(), static_cast<int>(plan.size()));
    bool short_row = false;
    for (const auto &row : plan)
        short_row = short_row || row.balance < 0;
    FUZZ_CHECK(need == (short_row ? 1 : 0));

    if (ErrUPDTAdjustPartitionSize(plan.data(), static_cast<int>(plan.size())) != 0)
        return 0;
    FUZZ_CHECK(UPDTNeedResize(plan.data(), static_cast<int>(plan.size())) == 0);
    FUZZ_CHECK(total(plan, &UPDT_PATCH_INFO::balance) == total(before, &UPDT_PATCH_INFO::balance));
    FUZZ_CHECK(total(plan, &UPDT_PATCH_INFO::delta) == 0);
    for (size_t i = 0; i < plan.size(); ++i) {
        const UPDT_PATCH_INFO &now = plan[i], &was = before[i];
        // A fixed partition may be counted as given blocks it is short of, but never moves or grows.
        if (UPDTIsFixedPartition(now.part)) {
            FUZZ_CHECK(now.start == was.start && now.size == was.size && now.fneedupdate == was.fneedupdate);
            continue;
        }
        FUZZ_CHECK(int64_t(now.balance) - was.balance == now.delta);
        if (now.fneedupdate)
            FUZZ_CHECK(int64_t(now.size) == int64_t(was.size) + int64_t(gEraseBlockSize) * now.delta);
        else
            FUZZ_CHECK(now.delta == 0 && now.start == was.start && now.size == was.size);
        const bool touched = i + 1 < plan.size() && uint64_t(was.start) + was.size == before[i + 1].start;
        if (touched && !UPDTIsFixedPartition(plan[i + 1].part))
            FUZZ_CHECK(uint64_t(now.start) + now.size == plan[i + 1].start);
    }
    return 0;
}
