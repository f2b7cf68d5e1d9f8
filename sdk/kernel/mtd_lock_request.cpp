/*
 * Sets or clears the lock on a byte range of an MTD device. When the simulator is active it acts
 * on the simulated partition; otherwise it uses the MEMLOCK or MEMUNLOCK ioctl.
 */
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "port.h"
#include "sim.h"

namespace kport {

int mtd_lock_request(int fd, unsigned int start, unsigned int length, bool lock)
{
#ifdef STORALIS_SIMULATOR
    // When the simulator is active, no kernel call is made. The request is run under the op name
    // mtd-lock or mtd-unlock, with the range given as hex arguments.
    if (ksim::active())
        return static_cast<int>(ksim::run_mtd(lock ? "mtd-lock" : "mtd-unlock", fd,
                                              "start=" + ksim::hex(start) + " length=" + ksim::hex(length),
                                              [&](ksim::Session &session, ksim::MtdPart &part) {
                                                  // A range outside the partition fails with EINVAL.
                                                  // The partition has one lock flag, so any accepted
                                                  // range locks or unlocks the whole partition.
                                                  if (!ksim::in_partition(part, start, length, false))
                                                      return ksim::fail_with(EINVAL);
                                                  // The session is marked dirty only when the flag
                                                  // actually changes, so locking an already locked
                                                  // partition changes nothing.
                                                  if (part.locked != lock) {
                                                      part.locked = lock;
                                                      session.dirty = true;
                                                  }
                                                  return 0L;
                                              }));
#endif
    // erase_info_user takes start, then length; the ioctl's result (0, or -1 with errno) is
    // returned unchanged.
    struct erase_info_user range = {start, length};
    return ::ioctl(fd, lock ? MEMLOCK : MEMUNLOCK, &range);
}

}  // namespace kport
