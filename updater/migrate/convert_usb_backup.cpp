/*
 * Turns the single old USB backup, kept as keys in SLIB_KIVOINFO_PATH, into one local backup set
 * named MyBackupSet. The keys are read into a UsbBackup and written as the set; then the keys are
 * removed and the old crontab entry is pointed at the new executable. Nothing happens when the
 * local backup set file already exists. A read or write failure stops the run before the old keys
 * are touched, and the function returns 0 in every case.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sdk/backup.h>
#include <sdk/conf.h>
#include <sdk/cron.h>
#include <sdk/internal/toolkit.h>
#include <sdk/share.h>
#include <sdk/strutil.h>

#include "run/run.h"

namespace {

constexpr const char *kSetName = "MyBackupSet";
constexpr const char *kOldCommand = "/usr/kivo/bin/kivousbbkp";
constexpr const char *kNewExecutable = "/usr/kivo/bin/kivolocalbkp";
// Buffer bytes reserved per share name: with maxshares 256 the list buffer is 256 * 493 = 126208
// bytes.
constexpr int kBytesPerShare = 493;

// The old keys of the single USB backup.
struct UsbBackup {
    // SLIBStrJoin receives this buffer and sharesSize by address, so it may hand back a different
    // buffer.
    slib::Malloced<char> shares;
    int sharesSize = 0;
    char id[28] = "";
    char result[64] = "";
};

bool ReadKey(const char *path, const char *key, char *buf, int size)
{
    if (SLIBFileGetKeyValue(path, key, buf, size, 0) >= 0) {
        return true;
    }
    SLIBLog(LOG_ERR, "%s:%d SLIBFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], kivoerr=[0x%04X]", UPDT_SOURCE,
            __LINE__, path, key, SLIBErrorGet());
    return false;
}

// Room for every share name the model allows.
bool AllocShares(UsbBackup &backup)
{
    char maxShares[32] = "";
    if (!ReadKey(SLIB_KIVOINFO_DEFAULTS_PATH, "maxshares", maxShares, sizeof(maxShares))) {
        return false;
    }
    // atoll gives 0 for an empty or non-numeric value, so the range check fails and the failure is
    // logged as out of memory; the INT_MAX limit keeps the size within ReadKey's int parameter.
    const long long size = std::atoll(maxShares) * kBytesPerShare;
    if (size > 0 && size <= INT_MAX) {
        backup.shares.reset(static_cast<char *>(std::calloc(static_cast<size_t>(size), 1)));
    }
    if (!backup.shares) {
        SLIBLog(LOG_ERR, "%s:%d out of memory!! size=[%lld]", UPDT_SOURCE, __LINE__, size);
        return false;
    }
    backup.sharesSize = static_cast<int>(size);
    return true;
}

// No share list kept: every ordinary share (not on a USB or SATA disk).
void ListOrdinaryShares(UsbBackup &backup)
{
    std::unique_ptr<SLIBSTRLIST, decltype(&SLIBSzListFree)> list(PslSLIBSzListAlloc(512), SLIBSzListFree);
    if (!list) {
        SLIBLog(LOG_ERR, "%s:%d Out of memory!! size=[512]", UPDT_SOURCE, __LINE__);
        return;
    }
    // The enumerator takes the list by address and may replace it, so ownership is released for
    // the call and taken back from whatever pointer it leaves.
    SLIBSTRLIST *raw = list.release();
    const int count = KIVOShareEnum(&raw, KIVO_SHARE_KIND_OTHER);
    list.reset(raw);
    if (count < 0) {
        SLIBLog(LOG_ERR, "%s:%d Fail to enum local shares!! kivoerr=[0x%04X]", UPDT_SOURCE, __LINE__,
                SLIBErrorGet());
        return;
    }
    std::vector<const char *> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(SLIBSzListGet(list.get(), i));
    }
    char *buffer = backup.shares.release();
    // With no ordinary shares the join is skipped and logged as a failure; the buffer stays empty
    // and the set is still written with an empty share list.
    const int joined = names.empty() ? -1 : SLIBStrJoin(names.data(), count, ",", &buffer, &backup.sharesSize);
    backup.shares.reset(buffer);
    if (joined != 0) {
        SLIBLog(LOG_ERR, "%s:%d SLIBStrJoin() failed!! kivoerr=[0x%04X]", UPDT_SOURCE, __LINE__, SLIBErrorGet());
    }
}

bool ReadUsbBackup(UsbBackup &backup)
{
    if (!AllocShares(backup) ||
        !ReadKey(SLIB_KIVOINFO_PATH, "usbbkpshares", backup.shares.get(), backup.sharesSize)) {
        return false;
    }
    if (backup.shares.get()[0] == '\0') {
        ListOrdinaryShares(backup);
    }
    // The buffer returned by SLIBStrJoin is checked for null before use.
    if (!backup.shares) {
        return false;
    }
    return ReadKey(SLIB_KIVOINFO_PATH, "usbbkpid", backup.id, sizeof(backup.id)) &&
           ReadKey(SLIB_KIVOINFO_PATH, "usbbkpresult", backup.result, sizeof(backup.result));
}

// The identifier begins with the backup's date and time; the set keeps it to the minute.
std::string LastBackupTime(const char *id)
{
    if (id[0] == '\0') {
        return {};
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)std::sscanf(id, "%04d%02d%02d%02d%02d%02d-", &year, &month, &day, &hour, &minute, &second);
    char text[64] = "";
    std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d", year, month, day, hour, minute);
    return text;
}

bool WriteLocalSet(UsbBackup &backup)
{
    // The set holds only pointers, so these strings must outlive the store below; apps stays
    // empty, so bkp_apps points at an empty string.
    std::string name = kSetName, destShare = "usbbackup", apps, time = LastBackupTime(backup.id);
    KIVOLOCALBKPCONF set{};
    set.dest_type = KIVO_DEST_USBBKP;
    set.incrbkp = 0;
    set.name = name.data();
    set.dest_id = backup.id;
    set.dest_share = destShare.data();
    set.bkp_shares = backup.shares.get();
    set.bkp_apps = apps.data();
    set.last_bkp_time = time.data();
    set.last_bkp_result = backup.result;
    if (KIVOLocalBkpConfSetOne(nullptr, &set) == 0) {
        return true;
    }
    SLIBLog(LOG_ERR, "%s:%d KIVOLocalBkpConfSetOne() failed!! kivoerr=[0x%04X]", UPDT_SOURCE, __LINE__,
            SLIBErrorGet());
    return false;
}

// Only the key's own line goes, not one that merely mentions the key.
void RemoveOldKeys()
{
    for (const char *key : {"usbbkpshares", "usbbkpid", "usbbkpresult"}) {
        // The "=" suffix makes the prefix match "usbbkpid=..." but not "usbbkpid2=...".
        const std::string prefix = std::string(key) + "=";
        if (SLIBFileSetLine(SLIB_KIVOINFO_PATH, prefix.c_str(), nullptr, SLIB_LINE_PREFIX) < 0) {
            SLIBLog(LOG_ERR, "%s:%d File to remove the line [%s]!! szFile=[%s],  kivoerr=[0x%04X]", UPDT_SOURCE,
                    __LINE__, key, SLIB_KIVOINFO_PATH, SLIBErrorGet());
        }
    }
}

// The old backup's crontab line becomes the new set's, at the same times.
void MoveSchedule()
{
    KIVOSCHEDULE schedule{};
    const int found = KIVOScheduleGet(kOldCommand, &schedule);
    if (found < 0) {
        SLIBLog(LOG_ERR, "%s:%d Failed to get backup schedule. szCmd=[%s] errno=[0x%04X]", UPDT_SOURCE, __LINE__,
                kOldCommand, SLIBErrorGet());
    }
    // Only 1 means an entry was found; 0 (none) and a negative result (just logged) both return
    // here.
    if (found != 1) {
        return;
    }
    // The command becomes /usr/kivo/bin/kivolocalbkp -a "MyBackupSet", and the times read into
    // schedule are kept.
    std::snprintf(schedule.command, sizeof(schedule.command), "%s -a \"%s\"", kNewExecutable, kSetName);
    if (KIVOScheduleSet(&schedule) != 0) {
        // The old line stays, so the backup times are not lost.
        SLIBLog(LOG_ERR, "%s:%d KIVOScheduleSet() failed!! szCmd=[%s], errno=[0x%04X]", UPDT_SOURCE, __LINE__,
                schedule.command, SLIBErrorGet());
        return;
    }
    // The old entry is removed only after the new one is stored, so a failure here can leave both
    // entries in the crontab.
    if (KIVOScheduleRemove(kOldCommand) != 0) {
        SLIBLog(LOG_ERR, "%s:%d KIVOScheduleRemove() failed!! szCmd=[%s], kivoerr=[0x%04X]", UPDT_SOURCE, __LINE__,
                kOldCommand, SLIBErrorGet());
    }
}

}  // namespace

extern "C" int ConvertUSBBackup(void)
{
    return SLIB_NO_THROW(0, [] {
        // A set file means the conversion was done (or the new release made one).
        if (access(KIVO_LOCALBKP_CONF_PATH, F_OK) == 0) {
            return 0;
        }
        UsbBackup backup;
        // The old keys and the schedule change only after the set is stored, so a failure leaves
        // them in place.
        if (!ReadUsbBackup(backup) || !WriteLocalSet(backup)) {
            return 0;
        }
        RemoveOldKeys();
        MoveSchedule();
        return 0;
    });
}
