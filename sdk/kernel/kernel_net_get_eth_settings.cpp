/*
 * Reads an interface's Ethernet speed and duplex via the backend; null arguments get EFAULT.
 */
#include <sdk/kernel.h>

#include "port.h"

int KernelNetGetEthSettings(const char *ifname, KernelEthSettings *settings)
{
    if (!ifname || !settings)
        return kport::fail(EFAULT);
    return KPORT_CALL(int, net_get_eth_settings(ifname, settings));
}
