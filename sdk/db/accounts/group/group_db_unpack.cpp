#include <string>
#include <string_view>
#include <vector>

#include <sdk/error.h>
#include <sdk/group.h>

#include "group_internal.h"

namespace {

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    for (;;) {
        const size_t at = text.find(separator);
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        text.remove_prefix(at + 1);
    }
}

} // namespace

extern "C" int KIVOGroupDBUnpack(const char *text, KIVOGROUP **out)
{
    return SLIB_NO_THROW(-1, [&] {
        if (text == nullptr || out == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        const std::vector<std::string> fields = split(text, ':');
        int gid = 0;
        if (fields.size() != 4 || !slib::accounts::group::parse_number(fields[2], gid)) {
            SLIB_ERR(ERR_MALFORMED);
            return -1;
        }
        if (fields[0].empty()) {
            SLIB_ERR(ERR_GROUP_MALFORMED);
            return -1;
        }
        const std::vector<std::string> members = split(fields[3], ',');
        std::vector<const char *> array;
        for (const std::string &member : members)
            array.push_back(member.c_str());
        array.push_back(nullptr);
        if (KIVOGroupAlloc2(out, fields[0].c_str(), gid, array.data()) != 0) {
            SLIB_LOG_AT(LOG_ERR, "KIVOGroupAlloc2 failed. kivoerr=0x%04X", SLIBErrorGet());
            return -1;
        }
        return 0;
    });
}
