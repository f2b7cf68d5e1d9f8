#include <grp.h>

#include <cstdio>
#include <cstdlib>

#include <sdk/eventlog.h>
#include <sdk/group.h>
#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr int kGroupNameSize = 8;
constexpr int kLastSuffix = 63;
constexpr gid_t kSystemGidMax = 1024;
constexpr int kSystemEvents = 2;
constexpr int kSeverityInfo = 1;
constexpr unsigned int kEventGroupRenamed = 0x11800602;

// Added once their names are free, in this order.
const UpdtSystemAccount kFtpAccounts[] = {
    {"ftp", "ftp:x:21:nobody,ftp,nobody", nullptr, nullptr},
    {"anonymous", nullptr, "anonymous:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin", "anonymous:*:10933:0:99999:7:::"},
    {"ftp", nullptr, "ftp:x:21:21:Anonymous FTP User:/nonexist:/sbin/nologin", "ftp:*:10933:0:99999:7:::"},
};

// A group ftp that people created is copied to the first free ftpN. False when none is free
// or the group cannot be read; a copy that cannot be stored is no failure.
bool CopyFtpGroup()
{
    const struct group *ftp = getgrnam("ftp");
    if (ftp == nullptr || ftp->gr_gid <= kSystemGidMax) {
        return true;
    }
    char name[kGroupNameSize] = "";
    int i = 1;
    for (; i <= kLastSuffix; ++i) {
        snprintf(name, sizeof(name), "ftp%d", i);
        if (getgrnam(name) == nullptr) {
            break;
        }
    }
    if (i > kLastSuffix) {
        return false;
    }
    KIVOGROUP *found = nullptr;
    if (KIVOGroupGet("ftp", &found) != 0) {
        free(found);
        SLIBLog(LOG_ERR, "%s (%d) Failed to KIVOGroupGet() group [ftp].", UPDT_SOURCE, __LINE__);
        return false;
    }
    const slib::Malloced<KIVOGROUP> group(found);
    group->szName = name;
    if (KIVOGroupSet(nullptr, group.get()) == 0) {
        KIVOLogSet(kSystemEvents, kSeverityInfo, kEventGroupRenamed, "ftp", name, "", "");
    }
    return true;
}

int AddFtp()
{
    // The group database checks members against the user database, which needs the file.
    if (UPDTEnsureUserConf() != 0 || !CopyFtpGroup() || RenameReservedUser("ftp") != 0 ||
        RenameReservedUser("anonymous") != 0 || UPDTAddSystemAccounts(kFtpAccounts) != 0) {
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int AddFtpUserGroup(void)
{
    return SLIB_NO_THROW(-1, AddFtp);
}
