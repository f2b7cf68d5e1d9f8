#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetGetEthSettings(const char *ifname, KernelEthSettings *settings)
{
    if (!settings) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        KernelEthSettings reply{};
        long result = ksim::run_net("net-get-eth", ifname, "", [&](ksim::Session &, ksim::NetIf &net) {
            if (!net.eth_supported)
                return ksim::fail_with(EOPNOTSUPP);
            reply.speed = net.speed;
            reply.duplex = net.duplex;
            return 0L;
        });
        if (result == 0)
            *settings = reply;
        return static_cast<int>(result);
    }
#endif
    struct ethtool_cmd command {};
    command.cmd = ETHTOOL_GSET;
    struct ifreq ifr {};
    ifr.ifr_data = reinterpret_cast<char *>(&command);
    if (kport::net_ioctl(ifname, SIOCETHTOOL, &ifr) != 0)
        return -1;
    settings->speed = ethtool_cmd_speed(&command);
    settings->duplex = command.duplex;
    return 0;
}
