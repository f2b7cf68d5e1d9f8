#include <sys/sysinfo.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelUptime(long *seconds)
{
    if (!seconds) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        long reply = 0;
        long result = ksim::run("uptime", {}, "", [&](ksim::Session &session, const ksim::Target &) {
            reply = static_cast<long>(session.state.uptime);
            session.extra = "seconds=" + std::to_string(reply);
            return 0L;
        });
        if (result == 0)
            *seconds = reply;
        return static_cast<int>(result);
    }
#endif
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return -1;
    *seconds = info.uptime;
    return 0;
}
