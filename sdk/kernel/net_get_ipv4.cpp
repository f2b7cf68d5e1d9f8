/*
 * Reads an interface's IPv4 address or netmask, in network byte order. It takes the value from the
 * simulated interface when the simulator is active, and otherwise from a SIOCGIFADDR or
 * SIOCGIFNETMASK request through net_ioctl. Both paths write *value only on success.
 */
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "net_get_ipv4.h"
#include "port.h"
#include "sim.h"

namespace kport {

namespace {

#ifdef STORALIS_SIMULATOR
long sim_get_ipv4(const char *ifname, Ipv4Field field, uint32_t &reply)
{
    const bool address = field == Ipv4Field::Address;
    return ksim::run_net(address ? "net-get-addr" : "net-get-netmask", ifname, "",
                         [&](ksim::Session &, ksim::NetIf &net) {
                             // An interface that lacks the requested value fails with
                             // EADDRNOTAVAIL and leaves reply untouched.
                             if (!(address ? net.has_addr : net.has_netmask))
                                 return ksim::fail_with(EADDRNOTAVAIL);
                             reply = address ? net.addr : net.netmask;
                             return 0L;
                         });
}
#endif

}  // namespace

int net_get_ipv4(const char *ifname, Ipv4Field field, uint32_t *value)
{
    // A NULL value is refused before either backend runs.
    if (!value) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        // The simulator answers into a local variable, so *value keeps its old contents when the
        // request fails.
        uint32_t reply = 0;
        long result = sim_get_ipv4(ifname, field, reply);
        if (result == 0)
            *value = reply;
        return static_cast<int>(result);
    }
#endif
    struct ifreq ifr {};
    ifr.ifr_addr.sa_family = AF_INET;
    const bool address = field == Ipv4Field::Address;
    if (net_ioctl(ifname, address ? SIOCGIFADDR : SIOCGIFNETMASK, &ifr) != 0)
        return -1;
    // ifr_addr and ifr_netmask share the request's union.
    struct sockaddr_in in {};
    // Copying into a sockaddr_in reads sin_addr without casting the generic sockaddr. The value
    // stays in network byte order.
    std::memcpy(&in, address ? &ifr.ifr_addr : &ifr.ifr_netmask, sizeof in);
    *value = in.sin_addr.s_addr;
    return 0;
}

}  // namespace kport
