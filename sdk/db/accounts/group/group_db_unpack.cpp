/*
 * Parses one stored group record of four colon-separated fields into a new KIVOGROUP made by
 * KIVOGroupAlloc2. The record's first field is the name, its third the gid and its fourth the
 * comma-separated members. The second field is counted but never read.
 */
#include <string>
#include <string_view>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"


extern "C" int KIVOGroupDBUnpack(const char *text, KIVOGROUP **out)
{
    return SLIB_NO_THROW(-1, [&] {
        if (text == nullptr || out == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        // Exactly four fields are required: "g:x:100:a,b" gives name "g", gid 100 and members "a"
        // and "b". A gid that overflows an int is reported as malformed, like a wrong field count.
        const std::vector<std::string_view> fields = slib::accounts::split_fields(text, ':');
        int gid = 0;
        if (fields.size() != 4 || !slib::accounts::group::parse_number(fields[2], gid)) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        if (fields[0].empty()) {
            SLIB_ERR(ERR_GROUP_MALFORMED);
            return -1;
        }
        const std::vector<std::string_view> views = slib::accounts::split_fields(fields[3], ',');
        // split_fields yields views into text, so each member is copied into its own string to get
        // a NUL-terminated c_str to pass on.
        const std::vector<std::string> members(views.begin(), views.end());
        std::vector<const char *> array;
        for (const std::string &member : members)
            array.push_back(member.c_str());
        // A null entry ends the member array handed to KIVOGroupAlloc2.
        array.push_back(nullptr);
        if (KIVOGroupAlloc2(out, std::string(fields[0]).c_str(), gid, array.data()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupAlloc2 failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
