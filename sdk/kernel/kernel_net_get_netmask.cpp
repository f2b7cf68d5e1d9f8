#include <sdk/kernel.h>

#include "net_get_ipv4.h"

int KernelNetGetNetmask(const char *ifname, uint32_t *netmask)
{
    return kport::net_get_ipv4(ifname, kport::Ipv4Field::Netmask, netmask);
}
