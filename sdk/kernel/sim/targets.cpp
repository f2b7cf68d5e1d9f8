// The simulated calls on a declared MTD device, md device or interface.
#include <cerrno>

#include "sim.h"

namespace ksim {

long run_mtd(std::string_view op, int fd, std::string args, const std::function<long(Session &, MtdPart &)> &handler)
{
    Target target;
    target.kind = TargetKind::mtd_fd;
    target.fd = fd;
    return run(op, target, std::move(args), [&](Session &session, const Target &t) {
        // The handler runs only after resolve_target found the descriptor and unknown_target_errno
        // passed, so t.index is valid here; an undeclared descriptor has already failed with
        // ENOTTY.
        return handler(session, session.state.mtd[static_cast<size_t>(t.index)]);
    });
}

long run_md(std::string_view op, int fd, std::string args, const std::function<long(Session &, MdArray &)> &handler)
{
    Target target;
    target.kind = TargetKind::md_fd;
    target.fd = fd;
    return run(op, target, std::move(args), [&](Session &session, const Target &t) {
        return handler(session, session.state.md[static_cast<size_t>(t.index)]);
    });
}

long run_net(std::string_view op, const char *ifname, std::string args,
             const std::function<long(Session &, NetIf &)> &handler)
{
    Target target;
    target.kind = TargetKind::iface;
    target.ifname = ifname;
    return run(op, target, std::move(args), [&](Session &session, const Target &t) {
        // resolve_target keeps the last interface of that name, so with duplicate names the later
        // entry is handled.
        return handler(session, session.state.net[static_cast<size_t>(t.index)]);
    });
}

bool is_driver_device(const Session &session, const MtdPart &part)
{
    // The check is by address, so part must be an element of this session's state, not a copy.
    return session.state.layout == Layout::single && &part == &session.state.mtd.front();
}

bool in_partition(const MtdPart &part, uint64_t start, uint64_t length, bool aligned)
{
    // start is compared before the subtraction, so part.size - start cannot wrap; for example size
    // 0x10000, start 0xF000, length 0x2000 fails because 0x2000 > 0x1000.
    if (start > part.size || length > part.size - start)
        return false;
    // An erase size of 0 fails every aligned request rather than dividing by zero.
    return !aligned || (part.erase && start % part.erase == 0 && length % part.erase == 0);
}

long fail_with(int err)
{
    // Handlers return this so run_locked reads errno as the call's error.
    errno = err;
    return -1;
}

}  // namespace ksim
