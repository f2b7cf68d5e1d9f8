// The IPv4 address and netmask queries differ only in the request and the
// field they read; both go through here.
#pragma once

#include <cstdint>

#include "port.h"

namespace kport KPORT_HIDDEN {

enum class Ipv4Field { Address, Netmask };

// Reads the interface's IPv4 address or netmask in network byte order into
// *value; -1 with errno set otherwise (NULL value: EFAULT).
int net_get_ipv4(const char *ifname, Ipv4Field field, uint32_t *value);

}  // namespace kport
