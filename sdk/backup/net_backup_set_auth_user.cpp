#include <cstring>
#include <memory>
#include <string>

#include <sdk/conf.h>
#include <sdk/strutil.h>

#include "backup_internal.h"

namespace slib::backup {

namespace {

constexpr const char *kName = "NetBackupSetAuthUser";
constexpr const char *kKey = "auth users =";
// The line is read and built in a buffer of this size; a longer one is refused, never cut.
constexpr size_t kLineSize = 128;

int append_line(const char *new_name)
{
    const std::string line = std::string("auth users = ") + new_name;
    if (SLIBFileAddLine(KIVO_RSYNCD_CONF_PATH, nullptr, line.c_str(), SLIB_LINE_AFTER) < 1) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileAddLine(szStrFile=[%s], szLine=[%s]) failed", SLIB_SOURCE, kName, __LINE__,
                KIVO_RSYNCD_CONF_PATH, line.c_str());
        return -1;
    }
    return 0;
}

int push_name(List &names, const char *new_name)
{
    if (with_block(names, [&](SLIBSTRLIST **raw) { return SLIBSzListPush(raw, new_name); }) < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBSzListPush() failed!! szNewRsyncName=%s", SLIB_SOURCE, kName, __LINE__,
                new_name);
        return -1;
    }
    return 0;
}

int rename_name(List &names, int old_at, const char *old_name, const char *new_name)
{
    if (with_block(names, [&](SLIBSTRLIST **raw) { return SLIBSzListSet(raw, old_at, new_name); }) < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBSzListSet() failed!! \t\t\t\t\t   szOldName=[%s], szNewRsyncName=[%s]",
                SLIB_SOURCE, kName, __LINE__, old_name, new_name);
        return -1;
    }
    return 0;
}

// The account list after the operation.
int apply(List &names, const char *old_name, const char *new_name, int operation)
{
    const int old_at = old_name != nullptr ? SLIBSzListCaseFind(names.get(), old_name) : -1;
    const int new_at = new_name != nullptr ? SLIBSzListCaseFind(names.get(), new_name) : -1;
    if (operation == KIVO_RSYNC_ACCOUNT_DELETE) {
        // Every time the list names it: a name left behind would still be an account.
        for (int at = old_at; at >= 0; at = SLIBSzListCaseFind(names.get(), old_name))
            SzSLIBSzListRemove(names.get(), at);
        return 0;
    }
    if (operation == KIVO_RSYNC_ACCOUNT_CHANGE && old_at >= 0) {
        // A rename onto a name listed already leaves it listed once.
        if (new_at >= 0 && new_at != old_at) {
            SzSLIBSzListRemove(names.get(), old_at);
            return 0;
        }
        return rename_name(names, old_at, old_name, new_name);
    }
    return new_at < 0 ? push_name(names, new_name) : 0;
}

std::string auth_users_line(const SLIBSTRLIST *names)
{
    std::string line = "auth users = ";
    for (uint32_t i = 0; i < names->count; ++i)
        line += std::string(i > 0 ? "," : "") + SLIBSzListGet(names, static_cast<int>(i));
    return line;
}

int rewrite_line(char *value, const char *old_name, const char *new_name, int operation)
{
    if (SLIBStrTrimSpace(value, nullptr) < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBStrTrimSpace(szInputStr=[%s]) failed", SLIB_SOURCE, kName, __LINE__, value);
        return -1;
    }
    List names(PslSLIBSzListAlloc(1024));
    if (!names) {
        SLIBLog(LOG_ERR, "%s %s(%d) : PslSLIBSzListAlloc() failed", SLIB_SOURCE, kName, __LINE__);
        return -1;
    }
    // The daemon separates the names by commas or blanks.
    if (with_block(names, [&](SLIBSTRLIST **raw) { return SLIBStrTok(value, ", \t", raw); }) < 0 ||
        apply(names, old_name, new_name, operation) != 0)
        return -1;
    // An empty list would let anyone in: the last account stays named, and without its secret
    // it no longer logs in.
    if (names->count == 0 && old_name != nullptr &&
        with_block(names, [&](SLIBSTRLIST **raw) { return SLIBSzListPush(raw, old_name); }) < 0)
        return -1;
    const std::string line = auth_users_line(names.get());
    if (line.size() >= kLineSize)
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
    // The line read is the line replaced: the first that holds the key.
    if (line.size() >= kLineSize || SLIBFileSetLine(KIVO_RSYNCD_CONF_PATH, kKey, line.c_str(), 0) < 1) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileSetLine(szFile=[%s], szKey=[auth users]) failed", SLIB_SOURCE, kName,
                __LINE__, KIVO_RSYNCD_CONF_PATH);
        return -1;
    }
    return 0;
}

} // namespace

int NetBackupSetAuthUser(const char *old_name, const char *new_name, int operation)
{
    char line[kLineSize] = {};
    const int found = SLIBFileGetLine(KIVO_RSYNCD_CONF_PATH, kKey, line, sizeof(line), 0);
    if (found < 0) {
        SLIBLog(LOG_ERR, "%s %s(%d): SLIBFileGetLine(szStrFile=[%s], szKey=[auth users]) failed", SLIB_SOURCE, kName,
                __LINE__, KIVO_RSYNCD_CONF_PATH);
        return -1;
    }
    if (found == 0)
        return operation == KIVO_RSYNC_ACCOUNT_DELETE ? 0 : append_line(new_name);
    char *equal = std::strchr(line, '=');
    return rewrite_line(equal + 1, old_name, new_name, operation);
}

} // namespace slib::backup
