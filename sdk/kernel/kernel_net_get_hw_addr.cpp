#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetGetHwAddr(const char *ifname, unsigned char hwaddr[KERNEL_HWADDR_LENGTH])
{
    if (!hwaddr) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        unsigned char reply[KERNEL_HWADDR_LENGTH] = {};
        long result = ksim::run_net("net-get-hwaddr", ifname, "", [&](ksim::Session &, ksim::NetIf &net) {
            std::memcpy(reply, net.hwaddr, sizeof reply);
            return 0L;
        });
        if (result == 0)
            std::memcpy(hwaddr, reply, sizeof reply);
        return static_cast<int>(result);
    }
#endif
    struct ifreq ifr {};
    if (kport::net_ioctl(ifname, SIOCGIFHWADDR, &ifr) != 0)
        return -1;
    std::memcpy(hwaddr, ifr.ifr_hwaddr.sa_data, KERNEL_HWADDR_LENGTH);
    return 0;
}
