/*
 * Maps between bonding modes, the driver's mode text and the BONDING_OPTS values written to
 * interface files, all from one table so the three stay matched. It also reads a bond's status
 * file to tell whether an 802.3ad partner answered.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net_internal.h"

namespace slib::net {

namespace {

struct ModeRow {
    int mode;
    std::string_view driver_text;  // prefix of /sys/class/net/<bond>/bonding/mode
    const char *opts;              // BONDING_OPTS value, quotes included
};

constexpr ModeRow kModes[] = {
    {KIVO_BOND_MODE_8023AD, "802.3ad 4", "\"mode=4 use_carrier=0 miimon=100 updelay=100 lacp_rate=fast\""},
    {KIVO_BOND_MODE_BALANCE_ALB, "balance-alb 6", "\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\""},
    {KIVO_BOND_MODE_ACTIVE_BACKUP, "active-backup 1",
     "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\""},
};

constexpr std::string_view kPartnerPrefix = "\tPartner Mac Address: ";

bool partner_answered(std::string_view mac)
{
    while (!mac.empty() && std::strchr(" \t", mac.front()))
        mac.remove_prefix(1);
    while (!mac.empty() && std::strchr("\r\n", mac.back()))
        mac.remove_suffix(1);
    // A MAC that is blank or all zeros counts as no partner.
    return !mac.empty() && mac != "00:00:00:00:00:00";
}

}  // namespace

int bond_mode_from_text(std::string_view text) noexcept
{
    // The first matching row wins, and text that continues past a row's prefix, such as a line
    // end, still matches.
    for (const ModeRow &row : kModes)
        if (text.starts_with(row.driver_text))
            return row.mode;
    return KIVO_BOND_MODE_NONE;
}

const char *bond_opts_of_mode(int mode) noexcept
{
    for (const ModeRow &row : kModes)
        if (row.mode == mode)
            return row.opts;
    return nullptr;
}

int bond_no_partner(const char *status_path)
{
    File in(std::fopen(status_path, "r"));
    if (!in)
        return 1;
    LineReader reader(in.get());
    std::string_view line;
    // Only the first partner line decides; a missing file or a file with no such line counts as no
    // partner.
    while (reader.next(line)) {
        if (line.starts_with(kPartnerPrefix))
            return partner_answered(line.substr(kPartnerPrefix.size())) ? 0 : 1;
    }
    return 1;
}

}  // namespace slib::net
