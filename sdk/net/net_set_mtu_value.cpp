/*
 * Sets an interface's MTU both live and in its stored configuration. The live change is made only
 * for 1000 Mb/s ports. The stored value is always written, and any failed step makes the result
 * -1.
 */
#include <sdk/error.h>
#include <sdk/net.h>

#include <unistd.h>

#include "net_internal.h"

extern "C" int KIVONetSetMTUValue(const char *value, const char *interface)
{
    int mtu = 0;
    if (!value || !interface || !slib::net::valid_ifname(interface) || !slib::net::parse_mtu(value, mtu)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int result = 0;
    KIVOETHINFO info{-1, -1, -1};
    if (KIVONetGetEthInfo(&info, interface) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Can not get EthInfo(%X).", SLIBErrorGet());
        result = -1;
        // When the speed is unknown, it is taken as 100 so that only the stored setting is
        // written.
        info.speed = 100;
    }
    // Only gigabit ports carry jumbo frames; slower ports get the setting at the next start.
    if (info.speed == 1000) {
        if (KIVONetSetMTUEth(value, interface) < 0) {
            SLIB_LOG_AT(LOG_ERR, "Failed to ifconfig MTU Value(0x%04X)", SLIBErrorGet());
            result = -1;
        }
        // This pause runs after the live change is tried, whether or not that change succeeded.
        sleep(5);
    }
    if (KIVONetConfSetMTUValue(value, interface) < 0) {
        SLIB_LOG_AT(LOG_ERR, "Failed to ifconfig MTU Value(0x%04X)", SLIBErrorGet());
        result = -1;
    }
    return result;
}
