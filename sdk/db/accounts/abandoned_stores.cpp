/*
 * Lets each process build stores under a private name, and removes the ones left by processes that
 * have exited. remove_abandoned_stores lists the directory of tmp_base. It unlinks each entry
 * whose name, after the base and a dot, is a process id followed by a listed suffix, when that
 * process no longer exists.
 */
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "accounts_internal.h"

namespace slib::accounts {

namespace {

// The process id in "<base>.<pid><suffix>" for one of the suffixes, or 0 for any other name.
pid_t builder_of(std::string_view name, std::string_view base, const std::vector<std::string_view> &suffixes)
{
    if (!name.starts_with(base))
        return 0;
    name.remove_prefix(base.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dot, pid);
    if (ec != std::errc() || end != name.data() + dot || pid <= 0)
        return 0;
    // Suffixes include their leading dot: with ".db" listed, base "group.tmp." and name
    // "group.tmp.1234.db" give 1234.
    return std::find(suffixes.begin(), suffixes.end(), name.substr(dot)) != suffixes.end() ? pid : 0;
}

} // namespace

std::string private_tmp_base(const char *tmp_base)
{
    return std::string(tmp_base) + "." + std::to_string(getpid());
}

void remove_abandoned_stores(const char *tmp_base, const std::vector<std::string_view> &suffixes)
{
    const std::string prefix = tmp_base;
    // With no '/' in tmp_base, slash + 1 wraps to 0: dir is empty, opendir fails and nothing is
    // removed.
    const size_t slash = prefix.rfind('/');
    const std::string dir = prefix.substr(0, slash + 1);
    const std::string base = prefix.substr(slash + 1) + ".";
    Dir entries(opendir(dir.c_str()));
    if (!entries)
        return;
    while (const dirent *entry = readdir(entries.get())) {
        const pid_t pid = builder_of(entry->d_name, base, suffixes);
        // Only ESRCH means the builder is gone; a refused probe such as EPERM leaves the file in
        // place.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            unlink((dir + entry->d_name).c_str());
    }
}

} // namespace slib::accounts
