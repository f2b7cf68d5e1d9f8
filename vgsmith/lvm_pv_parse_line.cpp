#include <string>

#include "lvm_internal.h"

namespace {

// Next field of a "|"-separated text; empty fields are skipped as strtok_r does.
std::string_view NextField(std::string_view &rest)
{
    std::size_t start = rest.find_first_not_of('|');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    std::size_t end = rest.find('|');
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

} // namespace

extern "C" int LVMPvParseLine(const char *line, LVMPvSb *record)
{
    if (!line || !record) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        return -1;
    }
    std::string_view rest(line);
    rest = rest.substr(0, rest.find('\n')); // the line ends here, not in the uuid
    rest.remove_prefix(rest.size() < 2 ? rest.size() : 2); // pvs indents by two blanks
    std::string_view pv = NextField(rest);
    std::string_view vg = NextField(rest);
    std::string_view uuid = NextField(rest);
    vgsmith::CopyField(record->pv_name, sizeof(record->pv_name), pv);
    if (vg.substr(0, 2) == "vg") {
        std::string name = "/dev/";
        name += vg;
        vgsmith::CopyField(record->vg_name, sizeof(record->vg_name), name);
    } else {
        record->vg_name[0] = '\0';
    }
    vgsmith::CopyField(record->vg_uuid, sizeof(record->vg_uuid), uuid);
    return 0;
}
