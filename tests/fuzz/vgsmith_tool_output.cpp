// What vgsmith reads from the LVM tools: a pvs line splits into its "|" fields, each cut to its
// record field (always terminated), the VG named "/dev/<vg>" only for VG names starting "vg"; a vgs
// line "  name|uuid" and a pv_name line give their texts back; path conversions invert each other.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lvm_internal.h"
#include "vgsmith.h"

namespace {

// Reference split of a pvs line: only text before the first newline counts, its first two
// characters are dropped, and the runs between '|' are taken, skipping empty ones so "a||b" gives
// a, b; short results are padded with empty fields to three. Example: "  /dev/md2|vg1|abc" gives
// /dev/md2, vg1, abc.
std::vector<std::string> fields(std::string line)
{
    line = line.substr(0, line.find('\n'));
    line = line.substr(std::min<size_t>(line.size(), 2));
    std::vector<std::string> out;
    for (size_t at = 0; at < line.size();) {
        const size_t start = line.find_first_not_of('|', at);
        if (start == std::string::npos)
            break;
        const size_t end = line.find('|', start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    out.resize(std::max<size_t>(out.size(), 3));
    return out;
}

// What a field of size bytes can hold with its terminator: at most size - 1 characters, so size 16
// keeps 15.
std::string cut(const std::string &text, size_t size) { return text.substr(0, size - 1); }

void check_pvs_line(const std::string &line)
{
    LVMPvSb record;
    // Filled with 'x' first, so a field the parser leaves unset does not read back as an empty
    // string.
    memset(&record, 'x', sizeof record);
    FUZZ_CHECK(LVMPvParseLine(line.c_str(), &record) == 0);
    const std::vector<std::string> f = fields(line);
    FUZZ_CHECK(cut(f[0], sizeof record.pv_name) == record.pv_name);
    // A VG field is expected as "/dev/<field>" only when it starts with "vg"; otherwise vg_name
    // must be empty.
    FUZZ_CHECK((f[1].rfind("vg", 0) == 0 ? cut("/dev/" + f[1], sizeof record.vg_name) : "") == record.vg_name);
    FUZZ_CHECK(cut(f[2], sizeof record.vg_uuid) == record.vg_uuid);
}

void check_vgs_line(const std::string &name, const std::string &uuid)
{
    // Names or uuids holding '|' or whitespace would change where the line splits, so they are not
    // checked.
    if (name.empty() || name.find_first_of("| \t\r\n") != std::string::npos || uuid.find_first_of("| \t\r\n") != std::string::npos)
        return;
    std::string got_name, got_uuid;
    FUZZ_CHECK(vgsmith::ParseVgLine("  " + name + "|" + uuid + "\n", got_name, got_uuid));
    FUZZ_CHECK(got_name == "/dev/" + name && got_uuid == uuid);
    // A pv_name line with two leading spaces and trailing spaces must give back the bare name.
    FUZZ_CHECK(vgsmith::ParsePvPathLine("  " + name + "   \n") == name);
}

void check_paths(const std::string &number)
{
    // Only decimal numbers of one to six digits without a leading zero are checked, e.g. "42" but
    // not "042" or "1234567".
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6 ||
        (number.size() > 1 && number[0] == '0'))
        return;
    const std::string vg = "/dev/vg" + number;
    char lv[LVM_PATH_MAX], back[LVM_PATH_MAX];
    // VG to LV must append "/lv", and LV to VG must give back the original VG; each returns 1.
    FUZZ_CHECK(LVMPathSwitch(vg.c_str(), LVM_PATH_VG_TO_LV, lv, sizeof lv) == 1);
    FUZZ_CHECK(std::string(lv) == vg + "/lv");
    FUZZ_CHECK(LVMPathSwitch(lv, LVM_PATH_LV_TO_VG, back, sizeof back) == 1);
    FUZZ_CHECK(vg == back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    // The first line feeds the pvs parser and the conversions; the name runs to '|' and the uuid
    // to the next newline.
    const std::string line = in.text('\n');
    const std::string name = in.text('|');
    const std::string uuid = in.text('\n');
    check_pvs_line(line);
    check_vgs_line(name, uuid);
    // The same name is tried as the VG number of a path round trip.
    check_paths(name);
    // Any text, converted every way into a small buffer, stays within it.
    char small[16];
    for (int conversion : {LVM_PATH_LV_TO_VG, LVM_PATH_VG_TO_LV, LVM_PATH_LV_TO_MD, LVM_PATH_VG_TO_MAPPER})
        if (LVMPathSwitch(line.c_str(), conversion, small, sizeof small) == 1)
            FUZZ_CHECK(strnlen(small, sizeof small) < sizeof small);
    std::string parsed_name, parsed_uuid;
    // Any line ParseVgLine accepts must give a name starting with "/dev/".
    if (vgsmith::ParseVgLine(line, parsed_name, parsed_uuid))
        FUZZ_CHECK(parsed_name.rfind("/dev/", 0) == 0);
    return 0;
}
