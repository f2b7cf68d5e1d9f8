#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "port.h"
#include "sim.h"

int KernelNetSetFlags(const char *ifname, int flags)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run_net("net-set-flags", ifname, "flags=" + ksim::hex(static_cast<uint32_t>(flags)),
                                              [&](ksim::Session &session, ksim::NetIf &net) {
                                                  // The link state is the driver's: running stays, unless the port goes down.
                                                  uint32_t running = (flags & IFF_UP) ? (net.flags & IFF_RUNNING) : 0u;
                                                  net.flags = (static_cast<uint32_t>(flags) & ~uint32_t{IFF_RUNNING}) | running;
                                                  session.dirty = true;
                                                  return 0L;
                                              }));
#endif
    struct ifreq ifr {};
    ifr.ifr_flags = static_cast<short>(flags);
    return kport::net_ioctl(ifname, SIOCSIFFLAGS, &ifr);
}
