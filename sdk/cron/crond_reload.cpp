#include <csignal>
#include <cstdio>
#include <string>

#include <sdk/cron.h>

#include "cron_internal.h"

namespace slib::cron {

namespace {

// The process number the pid file holds: digits, optionally followed by a line end, nothing
// else; 0 for anything else, so that a garbled or planted file can never name a process group
// (0, negative numbers) or the init process.
pid_t read_crond_pid()
{
    File file(std::fopen(KIVO_CROND_PID_FILE, "re"));
    if (!file)
        return 0;
    char text[32] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, file.get());
    std::string_view digits(text, length);
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    return pid > 1 ? pid : 0;
}

} // namespace

int crond_reload() noexcept
{
    return SLIB_NO_THROW(-1, [] {
        const pid_t pid = read_crond_pid();
        return pid > 1 && kill(pid, SIGHUP) == 0 ? 0 : -1;
    });
}

} // namespace slib::cron
