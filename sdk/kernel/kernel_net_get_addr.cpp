#include <sdk/kernel.h>

#include "net_get_ipv4.h"

int KernelNetGetAddr(const char *ifname, uint32_t *address)
{
    return kport::net_get_ipv4(ifname, kport::Ipv4Field::Address, address);
}
