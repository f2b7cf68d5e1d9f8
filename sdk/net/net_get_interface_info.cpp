/*
 * Lists the interfaces in /proc/net/dev that are up into caller records, sorted by name, leaving
 * out those whose flags the listing type excludes. Each record gets the name, flags, link state,
 * hardware address and IPv4 text, as far as the kernel gives them. With null records only the
 * count is returned, and the count never exceeds max.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/net.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>

#include "net_internal.h"

namespace {

/* Interface flags that keep an interface out of a listing kind; false for the invalid kinds. */
bool excluded_flags(int type, int &mask)
{
    // Loopback and point-to-point interfaces are left out of every accepted type, while types 0
    // and 4 are rejected.
    constexpr int always = IFF_LOOPBACK | IFF_POINTOPOINT;
    switch (type) {
    case 0:
    case 4: return false;
    case KIVO_NET_IF_PHYSICAL: mask = always | IFF_MASTER; return true;
    case KIVO_NET_IF_ADDRESSED: mask = always | IFF_SLAVE; return true;
    default: mask = always; return true;
    }
}

void fill_record(KIVONETIF &record, const std::string &name, int flags)
{
    // Cleared first so that any field a failed kernel call leaves unfilled stays zero or empty.
    record = KIVONETIF{};
    std::snprintf(record.name, sizeof(record.name), "%s", name.c_str());
    record.flags = flags;
    record.link_status = (flags & IFF_RUNNING) ? KIVO_NET_LINK_RUNNING : KIVO_NET_LINK_DOWN;
    unsigned char hwaddr[KERNEL_HWADDR_LENGTH];
    if (KernelNetGetHwAddr(record.name, hwaddr) == 0)
        std::memcpy(record.hwaddr, hwaddr, sizeof(record.hwaddr));
    uint32_t address = 0;
    if (KernelNetGetAddr(record.name, &address) == 0) {
        in_addr in{};
        in.s_addr = address;
        if (!inet_ntop(AF_INET, &in, record.ipaddr, sizeof(record.ipaddr)))
            record.ipaddr[0] = '\0';
    }
}

int list_interfaces(KIVONETIF *records, int max, int exclude)
{
    std::vector<std::string> names;
    if (slib::net::read_interface_names(slib::net::kProcNetDev, names) < 0)
        return -1;
    int count = 0;
    for (const std::string &name : names) {
        // Names past max are dropped before sorting, so the records are the first max usable names
        // in file order, then sorted.
        if (count >= max)
            break;
        int flags = 0;
        if (KernelNetGetFlags(name.c_str(), &flags) < 0 || !(flags & IFF_UP) || (flags & exclude))
            continue;
        if (records)
            fill_record(records[count], name, flags);
        ++count;
    }
    if (records)
        std::sort(records, records + count,
                  [](const KIVONETIF &a, const KIVONETIF &b) { return std::strcmp(a.name, b.name) < 0; });
    return count;
}

}  // namespace

extern "C" int KIVONetGetInterfaceInfo(KIVONETIF *records, int max, int type)
{
    int exclude = 0;
    if (max < 0 || !excluded_flags(type, exclude)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return list_interfaces(records, max, exclude); });
}
