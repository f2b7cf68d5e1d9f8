/*
 * Loads the group description file into the description store. Each non-comment line is stored
 * whole under its group name upper-cased, with kKeySize - 1 passed as the key limit.
 */
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace slib::accounts::group {

namespace {

int store_description(KIVOGROUPDB *db, std::string_view line)
{
    const size_t colon = line.find(':');
    const std::string name(line.substr(0, colon));
    // A line without ":" is logged and skipped; returning 0 lets the pass go on.
    if (colon == std::string_view::npos) {
        SLIB_LOG_AT(LOG_ERR, "%s format error, group name = %s", KIVO_GROUP_DESC_PATH, name.c_str());
        return 0;
    }
    std::string key;
    // Failing to upper-case the name or to store the line ends the whole pass.
    if (!upper_key(name.c_str(), key, kKeySize - 1)) {
        SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed, str=%s.", name.c_str());
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    if (store_put(db->pGRPDesc, key, line) != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbSet() failed! kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

int build_descriptions(KIVOGROUPDB *db)
{
    File in(std::fopen(KIVO_GROUP_DESC_PATH, "re"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    return slib::accounts::for_each_line(in.get(), true, [&](std::string_view line) {
        return store_description(db, line);
    });
}

} // namespace slib::accounts::group
