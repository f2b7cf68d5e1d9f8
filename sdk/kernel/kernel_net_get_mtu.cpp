#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetGetMtu(const char *ifname, int *mtu)
{
    if (!mtu) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        int reply = 0;
        long result = ksim::run_net("net-get-mtu", ifname, "", [&](ksim::Session &, ksim::NetIf &net) {
            reply = net.mtu;
            return 0L;
        });
        if (result == 0)
            *mtu = reply;
        return static_cast<int>(result);
    }
#endif
    struct ifreq ifr {};
    if (kport::net_ioctl(ifname, SIOCGIFMTU, &ifr) != 0)
        return -1;
    *mtu = ifr.ifr_mtu;
    return 0;
}
