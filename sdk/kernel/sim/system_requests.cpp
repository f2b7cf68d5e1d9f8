// The simulated appliance system calls, uptime and the simulator's own sync.
#include <cerrno>
#include <string>

#include "sim.h"

namespace ksim {

int flash_layout_query(uint32_t *word)
{
    uint32_t reply = 0;
    // The empty Target has kind none, so the journal names it "-" and no unknown-target check
    // applies.
    long result = run("flash-layout", {}, "", [&](Session &session, const Target &) {
        // A state without s401 answers like a kernel lacking the request, ENOSYS.
        if (!session.state.s401_present)
            return fail_with(ENOSYS);
        reply = session.state.s401_value;
        session.extra = "word=" + hex(reply);
        return 0L;
    });
    // The reply is copied out only on success, so *word stays untouched when the call fails, is
    // refused or a fault fires.
    if (result == 0)
        *word = reply;
    return static_cast<int>(result);
}

int mtd_buffer(int reserve)
{
    return static_cast<int>(run("mtd-buffer", {}, "reserve=" + std::to_string(reserve), [&](Session &session, const Target &) {
        if (!session.state.s405_present)
            return fail_with(ENOSYS);
        // Any nonzero reserve counts as 1, and dirty is set only when the stored flag changes, so
        // a repeated call adds no state write of its own.
        int reserved = reserve ? 1 : 0;
        if (session.state.reserved != reserved) {
            session.state.reserved = reserved;
            session.dirty = true;
        }
        return 0L;
    }));
}

int uptime(long *seconds)
{
    long reply = 0;
    long result = run("uptime", {}, "", [&](Session &session, const Target &) {
        // The stored uptime is returned as it is; nothing here advances it.
        reply = static_cast<long>(session.state.uptime);
        session.extra = "seconds=" + std::to_string(reply);
        return 0L;
    });
    if (result == 0)
        *seconds = reply;
    return static_cast<int>(result);
}

int sim_sync()
{
    return static_cast<int>(run("sim-sync", {}, "", [](Session &session, const Target &) {
        if (session.state.mtd.empty())
            return 0L;
        // A failure of either step gives -1, and run_locked turns an unset errno into EIO.
        return flush_devices(session) && materialize_devices(session) ? 0L : -1L;
    }));
}

}  // namespace ksim
