#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelSimSync(void)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(ksim::run("sim-sync", {}, "", [](ksim::Session &session, const ksim::Target &) {
            if (session.state.mtd.empty())
                return 0L;
            return ksim::flush_devices(session) && ksim::materialize_devices(session) ? 0L : -1L;
        }));
#endif
    errno = ENOSYS;
    return -1;
}
