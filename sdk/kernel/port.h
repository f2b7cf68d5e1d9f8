// Helpers of the real (Linux) backend of the kernel port.
#pragma once

#include <net/if.h>

#define KPORT_HIDDEN __attribute__((visibility("hidden")))

namespace kport KPORT_HIDDEN {

// One interface request on a fresh IPv4 datagram socket; ifr_name is filled
// from ifname (NULL: EFAULT; no room for its terminator: ENODEV).
int net_ioctl(const char *ifname, unsigned long request, struct ifreq *ifr);

// MEMLOCK (lock) or MEMUNLOCK of [start, start + length) on both backends.
int mtd_lock_request(int fd, unsigned int start, unsigned int length, bool lock);

}  // namespace kport
