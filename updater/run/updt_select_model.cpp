/*
 * Fills the partition plan and the name-to-device table from one of two fixed models, chosen by
 * whether the unit is a junior. Each model row gives a partition name, its image file in the
 * package and its MTD device. CopyModel clears both tables, copies the rows in order, sets the row
 * count and keeps the last row's device as the FIS directory device.
 */
#include <cstdio>
#include <cstring>

#include "run/run.h"

namespace {

struct ModelRow {
    const char *part;
    const char *file;
    const char *device;
};

constexpr ModelRow kNormalModel[] = {
    {"RedBoot", "RedBoot.msys", "/dev/mtd0"},
    {"zImage", "zImage", "/dev/mtd1"},
    {"rd.gz", "rd.bin", "/dev/mtd2"},
    {"AllLib.tgz", "AllLib.tgz", "/dev/mtd3"},
    {"vendor", "vendor", "/dev/mtd4"},
    {"kivocfg", "kivocfg", "/dev/mtd5"},
    {"RedBoot Config", "RedBoot Config", "/dev/mtd6"},
    {"FIS Directory", "FIS Directory", "/dev/mtd7"},
};

// No AllLib.tgz or kivocfg rows here, so vendor moves to /dev/mtd3 and the FIS directory ends at
// /dev/mtd5 rather than /dev/mtd7.
constexpr ModelRow kJuniorModel[] = {
    {"RedBoot", "RedBoot.msys", "/dev/mtd0"},
    {"zImage", "zImage", "/dev/mtd1"},
    {"rd.gz", "rd.bin", "/dev/mtd2"},
    {"vendor", "vendor", "/dev/mtd3"},
    {"RedBoot Config", "RedBoot Config", "/dev/mtd4"},
    {"FIS Directory", "FIS Directory", "/dev/mtd5"},
};

template <size_t N>
void CopyModel(const ModelRow (&rows)[N])
{
    // With N at most UPDT_MAX_PATCH_ROWS, at least the plan's extra last row stays zeroed after
    // the copy.
    static_assert(N <= UPDT_MAX_PATCH_ROWS, "plan table too small");
    UPDT_RUN_STATE &state = *UPDTDriverState();
    UPDT_PATCH_INFO *plan = UPDTPlanRows();
    memset(plan, 0, sizeof(UPDT_PATCH_INFO) * (UPDT_MAX_PATCH_ROWS + 1));
    memset(state.nameDevice, 0, sizeof(state.nameDevice));
    for (size_t i = 0; i < N; ++i) {
        // The tables keep pointers to the model's string literals, which live for the whole
        // program; no text is copied.
        plan[i].part = rows[i].part;
        plan[i].file = rows[i].file;
        state.nameDevice[i].name = rows[i].part;
        state.nameDevice[i].device = rows[i].device;
    }
    state.nPatchInfo = static_cast<int>(N);
    // The FIS directory is the last row of either model.
    snprintf(gszDevMtdPartition, sizeof(gszDevMtdPartition), "%s", rows[N - 1].device);
}

}  // namespace

extern "C" void UPDTSelectModel(int junior)
{
    if (junior) {
        CopyModel(kJuniorModel);
    } else {
        CopyModel(kNormalModel);
    }
    // Any nonzero junior is stored as 1.
    UPDTDriverState()->junior = junior ? 1 : 0;
}
