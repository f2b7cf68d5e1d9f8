/*
 * Decides domain membership from two sources. Samba must be enabled in the kivoinfo file, which is
 * read under its read lock. The global section of smb.conf must also name a membership. A missing
 * section, missing security key or unknown security value all count as not a member.
 */
#include <strings.h>

#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/lock.h>
#include <sdk/proc.h>
#include <sdk/share.h>
#include <sdk/strhash.h>

#include "accounts_internal.h"

namespace slib::accounts {

namespace {

bool samba_runs()
{
    // A lock that cannot be taken counts as Samba not running.
    if (ErrSLIBFileLock(SLIB_LOCK_KIVOINFO | SLIB_LOCK_READ, 10) != 0)
        return false;
    char value[16] = "";
    int found = SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "runsamba", value, sizeof value, 0);
    SLIBFileUnlock(SLIB_LOCK_KIVOINFO);
    return found > 0 && strcasecmp(value, "yes") == 0;
}

bool has_value(const SLIBSTRHASH *global, const char *key)
{
    const char *value = SzSLIBSzHashGetValue(global, key);
    return value != nullptr && *value != '\0';
}

bool global_says_member()
{
    Malloced<SLIBSTRHASH> global(SLIBSzHashAlloc(512));
    if (!global)
        return false;
    // The hash goes out as a bare pointer because SLIBFileGetSection takes its address; whatever
    // it leaves there is owned again before the result is checked.
    SLIBSTRHASH *hash = global.release();
    int read = SLIBFileGetSection(KIVO_SMB_CONF_PATH, "global", &hash);
    global.reset(hash);
    if (read < 0)
        return false;
    const char *security = SzSLIBSzHashGetValue(hash, "security");
    if (security == nullptr)
        return false;
    if (strcasecmp(security, "ads") == 0)
        return has_value(hash, "realm");
    return strcasecmp(security, "domain") == 0 && has_value(hash, "workgroup");
}

} // namespace

bool is_domain_member()
{
    return samba_runs() && global_says_member();
}

void report_domain_build_failure()
{
    // Runs the log tool with a fixed event code; its result is not checked.
    SLIBProcExec("/usr/kivo/bin/kivologset1", "sys", "err", "0x1180050A", nullptr);
}

} // namespace slib::accounts
