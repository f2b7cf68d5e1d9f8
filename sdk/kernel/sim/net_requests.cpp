// The simulated requests on a network interface.
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sim.h"

namespace ksim {
namespace {

// A query of the interface that fills *out on success.
template <class Value, class Read>
int get(std::string_view op, const char *ifname, Value *out, Read read)
{
    // The reply is value-initialized and copied into *out only when the query returns 0.
    Value reply{};
    long result = run_net(op, ifname, "", [&](Session &, NetIf &net) { return read(net, reply); });
    if (result == 0)
        *out = reply;
    return static_cast<int>(result);
}

int get_ipv4(std::string_view op, const char *ifname, bool address, uint32_t *value)
{
    return get(op, ifname, value, [&](const NetIf &net, uint32_t &reply) {
        // The has_ flags tell "not configured" apart from an address of 0; an unset value gives
        // EADDRNOTAVAIL.
        if (!(address ? net.has_addr : net.has_netmask))
            return fail_with(EADDRNOTAVAIL);
        // The values are kept as inet_pton produced them, in network byte order.
        reply = address ? net.addr : net.netmask;
        return 0L;
    });
}

}  // namespace

int net_get_flags(const char *ifname, int *flags)
{
    return get("net-get-flags", ifname, flags, [](const NetIf &net, int &reply) {
        reply = static_cast<int>(net.flags);
        return 0L;
    });
}

int net_set_flags(const char *ifname, int flags)
{
    return static_cast<int>(run_net("net-set-flags", ifname, "flags=" + hex(static_cast<uint32_t>(flags)),
                                    [&](Session &session, NetIf &net) {
                                        // The link state is the driver's: running stays, unless the port goes down.
                                        uint32_t running = (flags & IFF_UP) ? (net.flags & IFF_RUNNING) : 0u;
                                        // The caller's RUNNING bit is ignored. Example: flags 0x41
                                        // (UP|RUNNING) on a link that is not running store 0x1.
                                        // Flags without UP clear RUNNING.
                                        net.flags = (static_cast<uint32_t>(flags) & ~uint32_t{IFF_RUNNING}) | running;
                                        session.dirty = true;
                                        return 0L;
                                    }));
}

int net_get_mtu(const char *ifname, int *mtu)
{
    return get("net-get-mtu", ifname, mtu, [](const NetIf &net, int &reply) {
        reply = net.mtu;
        return 0L;
    });
}

int net_set_mtu(const char *ifname, int mtu)
{
    return static_cast<int>(run_net("net-set-mtu", ifname, "mtu=" + std::to_string(mtu), [&](Session &session, NetIf &net) {
        // 68 to 65535 is the accepted range; 67 gives EINVAL and leaves the MTU unchanged.
        if (mtu < 68 || mtu > 65535)
            return fail_with(EINVAL);
        net.mtu = mtu;
        session.dirty = true;
        return 0L;
    }));
}

int net_get_addr(const char *ifname, uint32_t *address)
{
    return get_ipv4("net-get-addr", ifname, true, address);
}

int net_get_netmask(const char *ifname, uint32_t *netmask)
{
    return get_ipv4("net-get-netmask", ifname, false, netmask);
}

int net_get_hw_addr(const char *ifname, unsigned char *hwaddr)
{
    // Exactly KERNEL_HWADDR_LENGTH bytes are copied out, so hwaddr must hold that many, and
    // nothing is written on failure.
    unsigned char reply[KERNEL_HWADDR_LENGTH] = {};
    long result = run_net("net-get-hwaddr", ifname, "", [&](Session &, NetIf &net) {
        std::memcpy(reply, net.hwaddr, sizeof reply);
        return 0L;
    });
    if (result == 0)
        std::memcpy(hwaddr, reply, sizeof reply);
    return static_cast<int>(result);
}

int net_get_eth_settings(const char *ifname, KernelEthSettings *settings)
{
    return get("net-get-eth", ifname, settings, [](const NetIf &net, KernelEthSettings &reply) {
        // A state file line with speed=unsupported clears eth_supported. The duplex stays as
        // parsed: 0 half, 1 full, 0xFF unknown.
        if (!net.eth_supported)
            return fail_with(EOPNOTSUPP);
        reply.speed = net.speed;
        reply.duplex = net.duplex;
        return 0L;
    });
}

}  // namespace ksim
