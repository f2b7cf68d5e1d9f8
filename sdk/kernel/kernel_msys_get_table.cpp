#include <sys/ioctl.h>

#include <cerrno>

#include <sdk/kernel.h>

#include "sim.h"

int KernelMsysGetTable(int fd, KernelMsysPartition table[KERNEL_MSYS_PARTITIONS])
{
    if (!table) {
        errno = EFAULT;
        return -1;
    }
#ifdef STORALIS_SIMULATOR
    if (ksim::active()) {
        KernelMsysPartition reply[KERNEL_MSYS_PARTITIONS] = {};
        long result = ksim::run_mtd("msys-table", fd, "", [&](ksim::Session &session, ksim::MtdPart &part) {
            if (!ksim::is_driver_device(session, part))
                return ksim::fail_with(ENOTTY);
            // Data lengths follow what was written to the partitions since the last look.
            if (!ksim::flush_devices(session) || !ksim::materialize_devices(session))
                return -1L;
            for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
                reply[i] = {session.state.mtd[static_cast<size_t>(i)].size, session.state.mtd[static_cast<size_t>(i)].data};
            return 0L;
        });
        if (result == 0)
            for (int i = 0; i < KERNEL_MSYS_PARTITIONS; ++i)
                table[i] = reply[i];
        return static_cast<int>(result);
    }
#endif
    return ::ioctl(fd, KERNEL_MSYS_GET_TABLE, table);
}
