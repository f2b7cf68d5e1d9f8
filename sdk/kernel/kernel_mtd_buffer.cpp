#include <unistd.h>

#include <cerrno>
#include <string>

#include <sdk/kernel.h>

#include "sim.h"

int KernelMtdBuffer(int reserve)
{
#ifdef STORALIS_SIMULATOR
    if (ksim::active())
        return static_cast<int>(
            ksim::run("mtd-buffer", {}, "reserve=" + std::to_string(reserve), [&](ksim::Session &session, const ksim::Target &) {
                if (!session.state.s405_present)
                    return ksim::fail_with(ENOSYS);
                int reserved = reserve ? 1 : 0;
                if (session.state.reserved != reserved) {
                    session.state.reserved = reserved;
                    session.dirty = true;
                }
                return 0L;
            }));
#endif
    // The appliance's call, numbered with the ARM OABI base; other kernels answer ENOSYS.
    return static_cast<int>(::syscall(KERNEL_SYSCALL_MTD_BUFFER, reserve));
}
