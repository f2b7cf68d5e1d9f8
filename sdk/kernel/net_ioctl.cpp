// Interface requests go to a datagram socket of the IPv4 family, as the
// appliance's network code has always done.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port.h"

namespace kport {

int net_ioctl(const char *ifname, unsigned long request, struct ifreq *ifr)
{
    if (!ifname) {
        errno = EFAULT;
        return -1;
    }
    if (std::strlen(ifname) >= IFNAMSIZ) {
        errno = ENODEV;
        return -1;
    }
    std::strncpy(ifr->ifr_name, ifname, IFNAMSIZ);
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    int result = ::ioctl(sock, request, ifr);
    int saved = errno;
    ::close(sock);
    errno = saved;
    return result;
}

}  // namespace kport
