#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetGetFlags(const char *ifname, int *flags)
{
    if (!flags) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        int reply = 0;
        long result = ksim::run_net("net-get-flags", ifname, "", [&](ksim::Session &, ksim::NetIf &net) {
            reply = static_cast<int>(net.flags);
            return 0L;
        });
        if (result == 0)
            *flags = reply;
        return static_cast<int>(result);
    }
#endif
    struct ifreq ifr {};
    if (kport::net_ioctl(ifname, SIOCGIFFLAGS, &ifr) != 0)
        return -1;
    *flags = static_cast<unsigned short>(ifr.ifr_flags);
    return 0;
}
