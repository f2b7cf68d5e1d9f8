/*
 * Fills the global patch plan from one of two fixed model tables. For each row, the partition name
 * and image file go to gPatchInfo, and the name and MTD device go to gNameDevice. The row count
 * goes to gnPatchInfo and the last row's device to gszDevMtdPartition. gblJunior records which
 * table was used.
 */
#include <cstdio>
#include <cstring>

#include "updater.h"

namespace {

// One partition: its name, the image file written to it and its MTD device.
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
    // The globals have UPDT_MAX_PATCH_ROWS + 1 rows, so this check together with the memset below
    // leaves at least one all-zero row after the copied ones.
    static_assert(N <= UPDT_MAX_PATCH_ROWS, "plan table too small");
    // Clearing first removes rows left over from an earlier, longer selection.
    memset(gPatchInfo, 0, sizeof(gPatchInfo));
    memset(gNameDevice, 0, sizeof(gNameDevice));
    for (size_t i = 0; i < N; ++i) {
        gPatchInfo[i].part = rows[i].part;
        gPatchInfo[i].file = rows[i].file;
        gNameDevice[i].name = rows[i].part;
        gNameDevice[i].device = rows[i].device;
    }
    gnPatchInfo = static_cast<int>(N);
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
    // Normalized to 0 or 1 whatever nonzero value was passed.
    gblJunior = junior ? 1 : 0;
}
