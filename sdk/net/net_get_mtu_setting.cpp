#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/net.h>

#include <cstring>

extern "C" int KIVONetGetMTUSetting(const char *interface)
{
    if (!interface) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // The name must fit the kernel's 16-byte field with its terminator.
    if (strnlen(interface, KIVO_NET_IFNAME_MAX) >= KIVO_NET_IFNAME_MAX) {
        SLIB_LOG_AT(LOG_ERR, "interface name is too long");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int mtu = 0;
    if (KernelNetGetMtu(interface, &mtu) < 0)
        return 0;
    return mtu;
}
