#include <unistd.h>

#include <climits>

#include "mail_internal.h"

namespace slib::mail {

std::string short_host_name()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    /* A line end would let the name start a header of its own in the sender's address. */
    std::string host(name);
    return host.substr(0, host.find_first_of(" .\t\r\n"));
}

} // namespace slib::mail
