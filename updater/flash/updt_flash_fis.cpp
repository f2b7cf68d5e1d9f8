/*
 * Drives a FIS flash update from reading the directory to the written partitions. UPDTFlashFis
 * supplies a phase letter when none is given and maps out-of-memory to UPDT_ERR_NO_SPACE. FlashFis
 * reads the directory, then either resumes an unfinished flash named by an existing record or
 * plans, backs up and patches through PlanAndWrite. The after-write step runs through after_patch,
 * and a patch or config failure outside a group update is undone by roll_back_fis. Progress goes
 * to UPDTSetPhase under the letter 'P'.
 */
#include <cerrno>
#include <cstdlib>

#include <sdk/internal/toolkit.h>
#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The sequence's messages carry the driver's name, "main", where the run lives.
constexpr const char *kName = "main";

// The directory in whole records.
struct Listing {
    // Owns the buffer from malloc; count is the number of records the second query returned.
    slib::Malloced<FIS_DIR_ENTRY> records;
    int count = 0;
};

int ReadListing(Listing &listing)
{
    int bytes = 0;
    // The first query passes no buffer and only learns the directory's size in bytes.
    if (KIVOMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &bytes) < 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get partition info");
        return UPDT_ERR_PART_INFO;
    }
    // An empty directory still gets a block, so the second query reports it.
    const int room = bytes > 0 ? bytes : static_cast<int>(sizeof(FIS_DIR_ENTRY));
    listing.records.reset(static_cast<FIS_DIR_ENTRY *>(malloc(static_cast<size_t>(room))));
    if (!listing.records) {
        SLIB_LOG_AS(kName, LOG_ERR, "malloc fail, errno = %d", errno);
        return UPDT_ERR_NO_SPACE;
    }
    int filled = 0;
    // The second query fills the buffer and returns the record count.
    const int count = KIVOMTDGetPartitionInfo(gszDevMtdPartition, listing.records.get(), room, &filled);
    // A directory without records has nothing to flash.
    if (count <= 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to get partition info");
        return UPDT_ERR_PART_INFO;
    }
    listing.count = count;
    UPDTLogPartitionListing(listing.records.get(), count);
    return UPDT_OK;
}

// Plan, backup and write, then what follows the write; the code says whether to roll back.
int PlanAndWrite(char *letter, const Listing &listing, int (*afterWrite)(char *))
{
    const bool group = UPDTState()->groupUpdate != 0;
    UPDTSetPhase(letter, 'P', 10);
    if (UPDTInitPatchInfo(listing.records.get(), listing.count) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to initialize patch info ");
        return UPDT_ERR_PATCH_INFO;
    }
    UPDTSetPhase(letter, 'P', 20);
    // A group update takes no backup, and FlashFis does not roll back a group update either.
    if (!group && UPDTBackupOldPartition(listing.records.get(), listing.count) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to backup old patch info ");
        return UPDT_ERR_BACKUP;
    }
    UPDTSetPhase(letter, 'P', 60);
    if (UPDTDoPatch(listing.records.get(), listing.count) != 0) {
        SLIB_LOG_AS(kName, LOG_ERR, "fail to patch new binaries!!");
        return UPDT_ERR_PATCH;
    }
    return flash::after_patch(letter, afterWrite);
}

int FlashFis(char *letter, int (*afterWrite)(char *))
{
    UPDTSetPhase(letter, 'P', 0);
    Listing listing;
    if (const int code = ReadListing(listing); code != UPDT_OK) {
        return code;
    }
    if (flash::record_present()) {
        return flash::resume_flash(letter, false, afterWrite);
    }
    const int code = PlanAndWrite(letter, listing, afterWrite);
    // Only patch and config failures are rolled back; every other code is returned as it is.
    if ((code == UPDT_ERR_PATCH || code == UPDT_ERR_CONFIG) && !UPDTState()->groupUpdate) {
        flash::roll_back_fis(listing.records.get(), listing.count);
    }
    return code;
}

} // namespace

namespace flash {

int after_patch(char *letter, int (*afterWrite)(char *))
{
    SLIB_LOG_AS(kName, LOG_ERR, "Turn on the reinstall library flag...!!");
    UPDTSetPhase(letter, 'P', 100);
    if (afterWrite == nullptr) {
        return UPDT_OK;
    }
    // Whatever goes wrong after the write is undone like a failed write.
    return SLIB_NO_THROW(int(UPDT_ERR_PATCH), [&] { return afterWrite(letter); });
}

void roll_back_fis(const FIS_DIR_ENTRY *listing, int count)
{
    // A failed roll back is only logged; the caller's code is returned unchanged.
    if (UPDTRollBack(listing, count) != 0) {
        SLIBLog(LOG_ERR, "%s: UPDTRollBack() fail", kName);
    }
    SLIB_LOG_AS(kName, LOG_ERR, "Turn on the reinstall library flag...!!");
}

} // namespace flash

extern "C" int UPDTFlashFis(char *letter, int (*afterWrite)(char *letter))
{
    char own_letter = 'P';
    char *phase = letter != nullptr ? letter : &own_letter;
    constexpr int kOutOfMemory = -1;
    const int code = SLIB_NO_THROW(kOutOfMemory, [&] { return FlashFis(phase, afterWrite); });
    // Any -1 result, thrown or returned, is reported as UPDT_ERR_NO_SPACE.
    if (code == kOutOfMemory) {
        SLIB_LOG_AS(kName, LOG_ERR, "malloc fail, errno = %d", ENOMEM);
        return UPDT_ERR_NO_SPACE;
    }
    return code;
}
