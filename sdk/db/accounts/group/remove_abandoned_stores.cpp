/*
 * Deletes temporary store files left behind by build processes that no longer exist. It looks in
 * the directory of KIVO_GROUP_DB_TMP_PREFIX for names made of the prefix's last part, ".", a pid
 * and one of the three store suffixes. Each such pid is probed with kill(pid, 0), and only ESRCH
 * leads to unlink.
 */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "group_internal.h"

namespace slib::accounts::group {

namespace {

// The process id in "<tmp prefix>.<pid>.<suffix>", or 0 for any other name.
pid_t builder_of(std::string_view name, std::string_view base)
{
    // The name must start with the base, which includes its trailing dot.
    if (name.substr(0, base.size()) != base)
        return 0;
    name.remove_prefix(base.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return 0;
    const std::string_view digits = name.substr(0, dot);
    int pid = 0;
    // Only plain digits pass, so a sign or blank that parse_number would accept is rejected first;
    // "1234" gives pid 1234.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        !parse_number(digits, pid))
        return 0;
    // Everything from the dot after the pid must equal one store suffix exactly.
    for (const StoreSlot &slot : kStores)
        if (name.substr(dot) == slot.suffix)
            return pid;
    return 0;
}

} // namespace

void remove_abandoned_stores()
{
    const std::string prefix = KIVO_GROUP_DB_TMP_PREFIX;
    const size_t slash = prefix.rfind('/');
    // With no '/' in the prefix, rfind gives npos and slash + 1 wraps to 0, so dir is empty and
    // base is the whole prefix plus ".".
    const std::string dir = prefix.substr(0, slash + 1);
    const std::string base = prefix.substr(slash + 1) + ".";
    Dir entries(opendir(dir.c_str()));
    if (!entries)
        return;
    while (const dirent *entry = readdir(entries.get())) {
        const pid_t pid = builder_of(entry->d_name, base);
        // A process that is alive, or whose probe fails for any reason other than ESRCH, keeps its
        // files.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((dir + entry->d_name).c_str());
    }
}

} // namespace slib::accounts::group
