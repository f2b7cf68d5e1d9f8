#include <sstream>
#include <string>
#include <vector>

#include <sdk/autoblock.h>
#include <sdk/internal/toolkit.h>

namespace {

// The FTP server's process ids as pidof prints them.
std::vector<std::string> ftpd_pids()
{
    std::vector<std::string> pids;
    slib::RunOptions options;
    options.quiet = true;
    options.on_output_line = [&](std::string_view line) {
        std::istringstream words{std::string(line)};
        for (std::string pid; words >> pid;)
            pids.push_back(pid);
        return true;
    };
    slib::run_program(std::vector<std::string>{"/bin/pidof", "ftpd"}, options);
    return pids;
}

// What "/bin/kill -HUP `/bin/pidof ftpd`" does, without a shell: with no server running,
// kill is given no process and fails.
int hup_ftpd()
{
    std::vector<std::string> argv = {"/bin/kill", "-HUP"};
    for (std::string &pid : ftpd_pids())
        argv.push_back(std::move(pid));
    slib::RunOptions options;
    options.quiet = true;
    if (slib::run_program(argv, options).succeeded())
        return 0;
    SLIB_LOG_AT(LOG_ERR, "Failed to hup ftpd");
    return -1;
}

} // namespace

extern "C" int KIVOAutoBlockServicesHup(void)
{
    return SLIB_NO_THROW(-1, [] { return hup_ftpd(); });
}
