#include <unistd.h>

#include "flash_internal.h"
#include "updater.h"

namespace {

constexpr const char *fn = "UPDTMSysUpdate";

void set_progress(char *letter, char phase, int value)
{
    *letter = phase;
    UPDTSetProgress(phase, value);
}

void log_records(const FIS_DIR_ENTRY *records, int count)
{
    SLIBLog(LOG_ERR, "number of partitions = [%d]", count);
    for (int i = 0; i < count; ++i) {
        const std::string name(flash::fis_name(records[i]));
        SLIBLog(LOG_ERR, "[%s]  0x%08lX  0x%08lX  0x%08lX\n", name.c_str(), (unsigned long)records[i].flash_base,
                (unsigned long)records[i].size, (unsigned long)records[i].data_length);
    }
}

/* The package archive goes to the volume, then the backup directory goes. */
void finish(void)
{
    const std::string archive = flash::work_path(UPDT_HDA1_FILE);
    if (access(archive.c_str(), F_OK) == 0) {
        const std::string target = std::string(gszVolume) + "/" + UPDT_HDA1_TARGET;
        const char *const mv[] = {"/bin/mv", "-f", archive.c_str(), target.c_str(), nullptr};
        if (UPDTExecuteArgv(mv) != 0)
            SLIBLog(LOG_ERR, "%s(%d): mv %s to %s/%s fail.", fn, __LINE__, UPDT_HDA1_FILE, gszVolume, UPDT_HDA1_TARGET);
    }
    const std::string backup = flash::work_path(UPDT_BACKUP_DIR);
    SLIBLog(LOG_ERR, "szCmd=[/bin/rm -rf %s]", backup.c_str());
    const char *const rm[] = {"/bin/rm", "-rf", backup.c_str(), nullptr};
    (void)UPDTExecuteArgv(rm);
}

/* Flash and migration; 0, 17 or 20. Rolls back what it changed on failure. */
int patch_and_migrate(char *letter, const FIS_DIR_ENTRY *records)
{
    set_progress(letter, 'P', 60);
    int repartitioned = 0;
    int code = UPDT_OK;
    if (UPDTMSysDoPatch(records, UPDT_MSYS_PARTITIONS, &repartitioned) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to patch new binaries!!", fn, __LINE__);
        code = UPDT_ERR_PATCH;
    } else {
        SLIBLog(LOG_ERR, "%s(%d): Turn on the reinstall library flag...!!", fn, __LINE__);
        set_progress(letter, 'P', 100);
        set_progress(letter, 'C', 0);
        if (!gblGroupUpdate && UPDTUpdateConfig() == -1) {
            code = UPDT_ERR_CONFIG;
        } else {
            set_progress(letter, 'C', 100);
            set_progress(letter, 'R', 0);
            SLIBLog(LOG_ERR, "%s", UPDT_MSG_COMPLETED);
            UPDTLog(UPDT_MSG_COMPLETED);
            return UPDT_OK;
        }
    }
    if (!gblGroupUpdate) {
        if (UPDTMSysRollBack(records, UPDT_MSYS_PARTITIONS, repartitioned) != 0)
            SLIBLog(LOG_ERR, "%s: UPDTRollBack() fail", fn);
        SLIBLog(LOG_ERR, "%s(%d): Turn on the reinstall library flag...!!", fn, __LINE__);
    }
    return code;
}

int update(char *letter)
{
    set_progress(letter, 'P', 0);
    FIS_DIR_ENTRY records[UPDT_MSYS_PARTITIONS] = {};
    if (UPDTMSysGetPartitionInfo(records) < 0)
        return UPDT_ERR_PART_INFO;
    log_records(records, UPDT_MSYS_PARTITIONS);
    set_progress(letter, 'P', 10);
    if (UPDTMSysInitPatchInfo(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to initialize patch info ", fn, __LINE__);
        return UPDT_ERR_PATCH_INFO;
    }
    set_progress(letter, 'P', 20);
    if (!gblGroupUpdate && UPDTBackupOldPartition(records, UPDT_MSYS_PARTITIONS) != 0) {
        SLIBLog(LOG_ERR, "%s(%d): fail to backup old patch info ", fn, __LINE__);
        return UPDT_ERR_BACKUP;
    }
    const int code = patch_and_migrate(letter, records);
    finish();
    return code;
}

} // namespace

extern "C" int UPDTMSysUpdate(char *letter)
{
    char own_letter = 'P';
    char *phase = letter != nullptr ? letter : &own_letter;
    const int code = flash::guarded([&] { return update(phase); });
    return code < 0 ? UPDT_ERR_PATCH : code;
}
