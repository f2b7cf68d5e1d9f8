// The network texts: interface names read from a /proc/net/dev-like file are all names the kernel
// could give (in file order, each followed by ":" in its line, blanks aside), a bonding status
// file answers 0 or 1, a dotted address accepted as a host address splits into four bytes that
// format back to an accepted address, MTU texts are plain decimal numbers, and a bond's slave list
// stays sorted and unique within its eight places whatever names are added.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/net.h>

#include "fuzz_support.h"
#include "net/net_internal.h"

namespace {

void check_interface_names(const std::string &path, const std::string &text)
{
    std::vector<std::string> names;
    FUZZ_CHECK(slib::net::read_interface_names(path.c_str(), names) == 0);
    FUZZ_CHECK(names.size() <= slib::net::kMaxInterfaceNames);
    size_t at = 0;
    for (const auto &name : names) {
        FUZZ_CHECK(slib::net::valid_ifname(name));
        // The name, perhaps blanks, then ":".
        for (at = text.find(name, at); at != std::string::npos; at = text.find(name, at + 1)) {
            const size_t colon = text.find_first_not_of(" \t", at + name.size());
            if (colon != std::string::npos && text[colon] == ':')
                break;
        }
        FUZZ_CHECK(at != std::string::npos);
        at += name.size();
    }
}

void check_address(const std::string &text)
{
    unsigned int parts[4] = {256, 256, 256, 256};
    const int found = KIVONetSepIP(text.c_str(), parts);
    if (KIVONetIsIPAddr(text.c_str()) != 1)
        return;
    FUZZ_CHECK(found == 4);
    for (unsigned int part : parts)
        FUZZ_CHECK(part <= 255);
    const std::string again = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                              std::to_string(parts[2]) + "." + std::to_string(parts[3]);
    FUZZ_CHECK(KIVONetIsIPAddr(again.c_str()) == 1);
}

void check_mtu(const std::string &text)
{
    int mtu = 0;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // Leading zeros aside, more than ten digits is past any int.
    const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    const long long value = !digits ? 0 : significant.size() > 10 ? 1LL << 40 : significant.empty() ? 0 : std::stoll(significant);
    FUZZ_CHECK(slib::net::parse_mtu(text.c_str(), mtu) == (digits && value >= 1 && value <= 0x7fffffff));
    if (digits && value >= 1 && value <= 0x7fffffff)
        FUZZ_CHECK(mtu == value);
}

void check_slaves(const std::vector<std::string> &names)
{
    KIVOLINKAGGR record{};
    std::vector<std::string> model;
    for (const auto &name : names) {
        const bool valid = slib::net::valid_ifname(name);
        const bool present = std::find(model.begin(), model.end(), name) != model.end();
        const bool full = model.size() >= KIVO_NET_BOND_SLAVE_MAX;
        const int result = KIVONetLinkAggrOptSlaveAdd(&record, name.c_str());
        FUZZ_CHECK((result == 0) == (valid && !present && !full));
        if (result == 0)
            model.push_back(name);
        else if (full)
            FUZZ_CHECK(SLIBErrorGet() == ERR_BOND_FULL);
        else if (valid && present)
            FUZZ_CHECK(SLIBErrorGet() == ERR_BOND_MEMBER);
    }
    std::sort(model.begin(), model.end());
    FUZZ_CHECK(record.slave_count == static_cast<int>(model.size()));
    for (int i = 0; i < record.slave_count; ++i)
        FUZZ_CHECK(model[i] == slib::net::field_text(record.slaves[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const std::string address = in.text('\n');
    const std::string mtu = in.text('\n');
    std::vector<std::string> slaves;
    for (std::string names = in.text('\n'); !names.empty();) {
        const size_t comma = names.find(',');
        slaves.push_back(names.substr(0, comma));
        names = comma == std::string::npos ? "" : names.substr(comma + 1);
    }
    const std::string file(in.rest());
    const std::string path = dir.put("dev", file);

    check_interface_names(path, file);
    const int no_partner = slib::net::bond_no_partner(path.c_str());
    FUZZ_CHECK(no_partner == 0 || no_partner == 1);
    const int mode = slib::net::bond_mode_from_text(file);
    FUZZ_CHECK(mode >= KIVO_BOND_MODE_NONE && mode <= KIVO_BOND_MODE_ACTIVE_BACKUP);
    std::string first;
    // An empty file has no first line.
    const int read = slib::net::read_first_line(path.c_str(), first);
    FUZZ_CHECK((read == 0) == !file.empty());
    if (read == 0)
        FUZZ_CHECK(file.rfind(first, 0) == 0);
    check_address(address);
    check_mtu(mtu);
    check_slaves(slaves);
    return 0;
}
