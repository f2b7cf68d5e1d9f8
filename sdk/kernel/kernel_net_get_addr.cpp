#include <netinet/in.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetGetAddr(const char *ifname, uint32_t *address)
{
    if (!address) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        uint32_t reply = 0;
        long result = ksim::run_net("net-get-addr", ifname, "", [&](ksim::Session &, ksim::NetIf &net) {
            if (!net.has_addr)
                return ksim::fail_with(EADDRNOTAVAIL);
            reply = net.addr;
            return 0L;
        });
        if (result == 0)
            *address = reply;
        return static_cast<int>(result);
    }
#endif
    struct ifreq ifr {};
    ifr.ifr_addr.sa_family = AF_INET;
    if (kport::net_ioctl(ifname, SIOCGIFADDR, &ifr) != 0)
        return -1;
    struct sockaddr_in in {};
    std::memcpy(&in, &ifr.ifr_addr, sizeof in);
    *address = in.sin_addr.s_addr;
    return 0;
}
