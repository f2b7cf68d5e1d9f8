/*
 * Brings the services tied to each changed user in line with it: the AFP guest module, the smmsp
 * mail group, the home folder, the FTP chroot list and the rsync backup account.
 * update_user_services runs update_one on every entry, and update_one runs every step even after
 * one fails, so no failing service stops the others; the result is -1 when any step failed.
 */
#include <strings.h>

#include <cstdlib>
#include <ctime>

#include <sdk/autoblock.h>
#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/strlist.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

constexpr const char *kAfpConf = "/usr/kivo/etc/afpd.conf";

bool renamed(const SetUser &set)
{
    return !set.old_name.empty() && set.old_name != set.user.name;
}

// The AFP server offers its guest module while the guest account has not expired.
int update_afp_guest(const UserTexts &guest)
{
    // Dividing by 86400 gives whole days since the epoch, the unit expire is compared in; for
    // example, day 19000 with expire 19000 already counts as expired, and a negative expire never
    // does.
    const long today = static_cast<long>(time(nullptr) / 86400);
    const bool enabled = guest.expire < 0 || guest.expire > today;
    const char *from = enabled ? "uams_noguest.so" : "uams_guest.so";
    const char *to = enabled ? "uams_guest.so" : "uams_noguest.so";
    // A failure reported as ERR_NOT_FOUND or ERR_OPEN_FAILED is not counted, so the step only
    // fails on other errors.
    if (SLIBFileReplaceSubStr(kAfpConf, from, to) < 0 && SLIBErrorGet() != ERR_NOT_FOUND &&
        SLIBErrorGet() != ERR_OPEN_FAILED) {
        SLIB_LOG_AT(LOG_ERR, "SLIBFileReplaceSubStr [%s] failed. kivoerr=0x%04X", kAfpConf, SLIBErrorGet());
        return -1;
    }
    return 0;
}

// The mail system's group follows a renamed member; a missing group is not made here.
int update_smmsp(const SetUser &set)
{
    KIVOGROUP *group = nullptr;
    const int found = KIVOGroupGet("smmsp", &group);
    // Only whether the lookup succeeds matters; the returned group is freed at once.
    std::free(group);
    if (found != 0)
        return 0;
    if (KIVOSmmspGroupSet(set.old_name.c_str(), set.user.name.c_str(), KIVO_SMMSP_RENAME) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOSmmspGroupSet [%s] failed. kivoerr=0x%04X", set.user.name.c_str(), SLIBErrorGet());
        return -1;
    }
    return 0;
}

struct ListFree {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using List = std::unique_ptr<SLIBSTRLIST, ListFree>;

List list_of(const std::string &name)
{
    SLIBSTRLIST *list = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE);
    // On a failed push the list is freed here and a null List is returned, so callers test for
    // null.
    if (list != nullptr && SLIBSzListPush(&list, name.c_str()) < 0) {
        SLIBSzListFree(list);
        return nullptr;
    }
    return List(list);
}

// A renamed user stays confined to its home folder on FTP.
int update_ftp_chroot(const SetUser &set)
{
    List listed(PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE));
    if (!listed)
        return -1;
    // The enumeration takes the address of the list pointer, so ownership is handed over for the
    // call and the possibly changed pointer is owned again right after.
    SLIBSTRLIST *raw = listed.release();
    const int count = KIVOFTPEnumChrootUser(&raw);
    listed.reset(raw);
    if (count < 0)
        return -1;
    // The match ignores case; a user not on the list needs no change.
    if (SLIBSzListCaseFind(raw, set.old_name.c_str()) < 0)
        return 0;
    List old_name = list_of(set.old_name);
    List new_name = list_of(set.user.name);
    // The old name is deleted before the new one is added.
    if (!old_name || !new_name || KIVOFTPDeleteChrootUser(old_name.get()) != 0 ||
        KIVOFTPAddChrootUser(new_name.get()) != 0) {
        SLIB_LOG_AT(LOG_ERR, "FTP chroot list [%s] failed. kivoerr=0x%04X", set.user.name.c_str(), SLIBErrorGet());
        return -1;
    }
    return 0;
}

int update_one(const SetUser &set)
{
    int result = 0;
    // Only the account named guest, in any case, drives the AFP guest module.
    if (strcasecmp(set.user.name.c_str(), "guest") == 0 && update_afp_guest(set.user) != 0)
        result = -1;
    if (renamed(set) && update_smmsp(set) != 0)
        result = -1;
    if (update_home_folder(set) != 0)
        result = -1;
    if (renamed(set) && update_ftp_chroot(set) != 0)
        result = -1;
    if (update_rsync_account(set) != 0)
        result = -1;
    return result;
}

} // namespace

int update_user_services(const std::vector<SetUser> &set)
{
    int result = 0;
    for (const SetUser &one : set) {
        if (update_one(one) != 0)
            result = -1;
    }
    return result;
}

} // namespace slib::accounts::user
