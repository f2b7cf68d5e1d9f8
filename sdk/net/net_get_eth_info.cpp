/*
 * Fills a KIVOETHINFO with an interface's speed, duplex and MTU. A speed or duplex outside the
 * known values becomes -1, and a driver answering EOPNOTSUPP leaves both untouched. Returns -1
 * with an error set on a bad argument, any other settings failure, or an MTU below 1.
 */
#include <sdk/error.h>
#include <sdk/kernel.h>
#include <sdk/net.h>

#include <cerrno>
#include <cstring>

namespace {

int speed_of(uint32_t speed)
{
    return (speed == 10 || speed == 100 || speed == 1000) ? static_cast<int>(speed) : -1;
}

int duplex_of(uint8_t duplex)
{
    return (duplex == 0 || duplex == 1) ? duplex : -1;
}

}  // namespace

extern "C" int KIVONetGetEthInfo(KIVOETHINFO *info, const char *interface)
{
    if (!info || !interface || strnlen(interface, KIVO_NET_IFNAME_MAX) >= KIVO_NET_IFNAME_MAX) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    KernelEthSettings settings{};
    if (KernelNetGetEthSettings(interface, &settings) == 0) {
        info->speed = speed_of(settings.speed);
        info->duplex = duplex_of(settings.duplex);
    } else if (errno != EOPNOTSUPP) {
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    int mtu = KIVONetGetMTUSetting(interface);
    if (mtu < 1) {
        info->mtu = -1;
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    info->mtu = mtu;
    return 0;
}
