/*
 * Writes an interface's IPv4 address and netmask as dotted text into caller buffers of at least
 * INET_ADDRSTRLEN bytes; returns 1, or 0 when an argument is null or a lookup or conversion fails.
 */
#include <arpa/inet.h>

#include <sdk/kernel.h>

#include "mail_internal.h"

namespace {

bool dotted(uint32_t address, char *out)
{
    in_addr in{};
    in.s_addr = address;
    return inet_ntop(AF_INET, &in, out, INET_ADDRSTRLEN) != nullptr;
}

} // namespace

extern "C" int KIVONetGetIfAddr(const char *ifname, char *address, char *netmask)
{
    if (ifname == nullptr || address == nullptr || netmask == nullptr)
        return 0;
    uint32_t addr = 0;
    uint32_t mask = 0;
    if (KernelNetGetAddr(ifname, &addr) < 0 || KernelNetGetNetmask(ifname, &mask) < 0)
        return 0;
    return dotted(addr, address) && dotted(mask, netmask) ? 1 : 0;
}
