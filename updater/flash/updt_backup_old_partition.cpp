#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "UPDTBackupOldPartition";

/* Empties "b@ckup" (rm -rf, then mkdir -p; the result is mkdir's). */
bool recreate_backup_dir()
{
    const std::string dir = flash::work_path(UPDT_BACKUP_DIR);
    SLIBLog(LOG_ERR, "szCmd=[/bin/rm -rf %s; /bin/mkdir -p %s]", dir.c_str(), dir.c_str());
    const char *const rm[] = {"/bin/rm", "-rf", dir.c_str(), nullptr};
    const char *const mkdir[] = {"/bin/mkdir", "-p", dir.c_str(), nullptr};
    UPDTExecuteArgv(rm);
    return UPDTExecuteArgv(mkdir) == 0;
}

int backup_all(const FIS_DIR_ENTRY *listing, int count)
{
    // The copies of an interrupted update are the only good ones.
    if (flash::record_present()) {
        SLIB_LOG_AS(kName, LOG_ERR, "%s found, keep %s", UPDT_FLASH_RECORD, UPDT_BACKUP_DIR);
        return -1;
    }
    if (!recreate_backup_dir())
        return -1;
    for (int i = 0; i < count; ++i) {
        const std::string name(flash::fis_name(listing[i]));
        const char *device = SzUPDTGetDeviceByName(name.c_str());
        if (device == nullptr) {
            SLIB_LOG_AS(kName, LOG_ERR, "fail to get device path");
            return -1;
        }
        const std::string copy = flash::backup_path(name);
        SLIB_LOG_AS(kName, LOG_ERR, "command=[%s]",
                flash::dd_text(device, copy, UPDT_WRITE_CHUNK).c_str());
        if (flash::run_dd(device, copy, UPDT_WRITE_CHUNK) != 0)
            return -1;
        // On disk before the first erase: a power loss may come next.
        if (!flash::sync_path(copy)) {
            SLIB_LOG_AS(kName, LOG_ERR, "fail to sync [%s]", copy.c_str());
            return -1;
        }
        UPDTSetProgress('P', 30 + 5 * i);
    }
    return flash::sync_path(flash::work_path(UPDT_BACKUP_DIR)) ? 0 : -1;
}

} // namespace

extern "C" int UPDTBackupOldPartition(const FIS_DIR_ENTRY *listing, int count)
{
    if (listing == nullptr || count <= 0) {
        SLIB_LOG_FN(LOG_ERR, "parameter error ");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return backup_all(listing, count); });
}
