/*
 * Creates the user configuration file only when it is absent, with mode 0644 whatever the umask,
 * and flushes it to disk. An existing file counts as success; any other failure is logged and
 * returns -1.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <sdk/internal/toolkit.h>
#include <sdk/user.h>

#include "run/run.h"

namespace {

constexpr mode_t kUserConfMode = 0644;

}  // namespace

extern "C" int UPDTEnsureUserConf(void)
{
    slib::Fd conf(open(KIVO_USER_CONF_PATH, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kUserConfMode));
    if (!conf.valid() && errno == EEXIST) {
        return 0;
    }
    // The mode whatever the umask.
    if (!conf.valid() || fchmod(conf.get(), kUserConfMode) != 0 || fsync(conf.get()) != 0) {
        const int err = errno;
        UPDT_LOG_AT(LOG_ERR, "Failed to create %s. errno=%d", KIVO_USER_CONF_PATH, err);
        return -1;
    }
    return 0;
}
