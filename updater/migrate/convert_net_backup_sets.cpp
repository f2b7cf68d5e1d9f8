/*
 * Converts the network backup sets of type BACKUP_TYPE_NETBKP. Each set gets its own name as its
 * share list and is stored back under that name, and then MoveNetBackupConfigBackup runs. A failed
 * enumeration or store is only logged, and the function returns 0.
 */
#include <sdk/backup.h>
#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

// Each old network set backed up the share of its own name; the new format lists the shares.
void AddShareLists()
{
    void **sets = nullptr;
    const int count = KIVOBackupConfGetAll(&sets, BACKUP_TYPE_NETBKP);
    if (count < 0) {
        SLIBLog(LOG_ERR, "%s:%d KIVOBackupConfGetAll() failed!! bkptype=[BACKUP_TYPE_NETBKP], kivoerr=[0x%04X]",
                UPDT_SOURCE, __LINE__, SLIBErrorGet());
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto *set = static_cast<KIVONETBKPCONF *>(sets[i]);
        set->bkp_shares = set->name;
        if (KIVONetBkpConfSetOne(set->name, set) != 0) {
            SLIBLog(LOG_ERR, "%s:%d KIVONetBkpConfSetOne() failed!! szOldBkpset=[%s], kivoerr=[0x%04X]", UPDT_SOURCE,
                    __LINE__, set->name, SLIBErrorGet());
        }
    }
    // The sets are freed with the same count and type they were fetched with, including after
    // failed stores.
    KIVOBackupConfFreeAll(sets, count, BACKUP_TYPE_NETBKP);
}

}  // namespace

extern "C" int ConvertNetBackupSets(void)
{
    AddShareLists();
    MoveNetBackupConfigBackup();
    return 0;
}
