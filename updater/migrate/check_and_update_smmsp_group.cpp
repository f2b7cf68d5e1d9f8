/*
 * Adds admin as a member of the smmsp group in /etc/group while holding the account-files lock.
 * The line is found by its "smmsp:" prefix and left untouched when it already contains admin;
 * otherwise it is replaced with the result of WithAdmin. edit.changed() is called before the
 * write, so the account caches are rebuilt when the edit object is destroyed.
 */
#include <string>
#include <string_view>

#include <sdk/conf.h>
#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "CheckAndUpdateSmmspGroup";
constexpr const char *kGroupFile = "/etc/group";
constexpr const char *kKey = "smmsp:";
constexpr int kLineSize = 1024;

// The line with admin as a member: before a last member nobody, so that nobody stays last,
// otherwise at the end. No member is ever dropped.
std::string WithAdmin(std::string_view line)
{
    // For "smmsp:x:25:nobody" the last ':' ends the fields, the last member is "nobody", and the
    // result is "smmsp:x:25:admin,nobody"; "smmsp:x:25:a" gives "smmsp:x:25:a,admin".
    const size_t delimiter = line.find_last_of(",:");
    const size_t lastMember = delimiter == std::string_view::npos ? 0 : delimiter + 1;
    if (line.substr(lastMember) == "nobody") {
        return std::string(line.substr(0, lastMember)) + "admin,nobody";
    }
    return std::string(line) + ",admin";
}

int UpdateSmmsp()
{
    UpdtAccountFilesEdit edit;
    if (!edit.locked()) {
        return -1;
    }
    char line[kLineSize] = "";
    if (SLIBFileGetLine(kGroupFile, kKey, line, sizeof(line), SLIB_LINE_PREFIX) < 1) {
        SLIBLog(LOG_ERR, "%s (%s):%d SLIBFileGetLine() failed! file=[%s] key=[%s] errno=[0x%04X]", UPDT_SOURCE, kName,
                __LINE__, kGroupFile, kKey, SLIBErrorGet());
        return -1;
    }
    // This is a substring test: the line counts as done when "admin" appears anywhere in it.
    if (std::string_view(line).find("admin") != std::string_view::npos) {
        return 0;
    }
    edit.changed();
    const std::string updated = WithAdmin(line);
    if (SLIBFileSetLine(kGroupFile, kKey, updated.c_str(), SLIB_LINE_PREFIX) < 1) {
        SLIBLog(LOG_ERR, "%s (%s):%d SLIBFileSetLine() write %s failed! key=[%s] errno=[0x%04X]", UPDT_SOURCE, kName,
                __LINE__, kGroupFile, kKey, SLIBErrorGet());
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int CheckAndUpdateSmmspGroup(void)
{
    return SLIB_NO_THROW(-1, UpdateSmmsp);
}
