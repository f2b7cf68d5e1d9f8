#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetSetMtu(const char *ifname, int mtu)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_net("net-set-mtu", ifname, "mtu=" + std::to_string(mtu),
                                              [&](ksim::Session &session, ksim::NetIf &net) {
                                                  if (mtu < 68 || mtu > 65535)
                                                      return ksim::fail_with(EINVAL);
                                                  net.mtu = mtu;
                                                  session.dirty = true;
                                                  return 0L;
                                              }));
#endif
    struct ifreq ifr {};
    ifr.ifr_mtu = mtu;
    return kport::net_ioctl(ifname, SIOCSIFMTU, &ifr);
}
