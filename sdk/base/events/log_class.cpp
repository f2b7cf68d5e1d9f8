/*
 * Maps a log class number to its configuration keys, default file and default size limit.
 */
#include "log_internal.h"

namespace slib::events {

const LogClass *log_class(int logClass) noexcept
{
    // Class 2 events go to the system log; class 4 has no log.
    static const LogClass system{"syslogfile", "syslogfilesize_MAX", "/var/log/kivosys.log", 131072};
    static const LogClass classes[] = {
        system,
        system,
        {"connlogfile", "connlogfilesize_MAX", "/var/log/kivoconn.log", 65536},
        {nullptr, nullptr, nullptr, 0},
        {"bkplogfile", "bkplogfilesize_MAX", "/var/log/kivobackup.log", 65536},
        {"copylogfile", "copylogfilesize_MAX", "/var/log/kivocopy.log", 65536},
        {"netbkplogfile", "netbkplogfilesize_MAX", "/var/log/kivonetbkp.log", 65536},
        {"surlogfile", "surlogfilesize_MAX", "/var/log/kivosur.log", 65536},
    };
    // Class 2 shares class 1's entry. Class 4's empty entry gives null, as does any number outside
    // 1 to 8. For example, 0 and 9 give null, and 2 gives the system log.
    if (logClass < 1 || logClass > 8 || classes[logClass - 1].file_key == nullptr)
        return nullptr;
    return &classes[logClass - 1];
}

} // namespace slib::events
