#include <unistd.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelFlashLayoutQuery(uint32_t *word)
{
    if (!word) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        uint32_t reply = 0;
        long result = ksim::run("flash-layout", {}, "", [&](ksim::Session &session, const ksim::Target &) {
            if (!session.state.s401_present)
                return ksim::fail_with(ENOSYS);
            reply = session.state.s401_value;
            session.extra = "word=" + ksim::hex(reply);
            return 0L;
        });
        if (result == 0)
            *word = reply;
        return static_cast<int>(result);
    }
#endif
    // The appliance's call, numbered with the ARM OABI base; other kernels answer ENOSYS.
    return static_cast<int>(::syscall(KERNEL_SYSCALL_FLASH_LAYOUT, word));
}
