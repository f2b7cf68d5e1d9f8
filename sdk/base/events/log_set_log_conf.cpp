/*
 * Writes a fresh log settings file holding defaults for seven log kinds, each with a file-name key
 * and a maximum-size key. SLIBFileRewrite hands write_defaults the stream to fill, and the file is
 * created with the mode the process umask allows.
 */
#include <sys/stat.h>

#include <cstdio>

#include <sdk/conf.h>

#include "log_internal.h"

namespace {

struct DefaultLog {
    const char *name;
    const char *file;
};

constexpr DefaultLog kDefaults[] = {
    {"syslog", "/var/log/kivosys.log"},       {"manlog", "/var/log/kivoman1.log"},
    {"connlog", "/var/log/kivoconn.log"},     {"bkplog", "/var/log/kivobackup.log"},
    {"copylog", "/var/log/kivocopy.log"},     {"netbkplog", "/var/log/kivonetbkp.log"},
    {"surlog", "/var/log/kivosur.log"},
};
constexpr int kDefaultSize = 65536;

// Ignores the first stream and the user pointer. Writes two lines per entry, for example
// syslogfile, a tab, "=", a tab and the quoted path, then syslogfilesize_MAX with "65536" in the
// same layout. The first failed fprintf ends it with a write error.
int write_defaults(FILE *, FILE *out, void *)
{
    for (const DefaultLog &log : kDefaults) {
        if (std::fprintf(out, "%sfile\t=\t\"%s\"\n", log.name, log.file) < 0 ||
            std::fprintf(out, "%sfilesize_MAX\t=\t\"%d\"\n", log.name, kDefaultSize) < 0) {
            SLIB_ERR(ERR_WRITE_FAILED);
            return -1;
        }
    }
    return 0;
}

} // namespace

extern "C" int KIVOLogSetLogConf(void)
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once. The file
    // then gets 0666 less the caller's mask.
    mode_t mask = umask(0);
    umask(mask);
    if (SLIBFileRewrite(KIVO_LOG_CONF_PATH, write_defaults, nullptr, 0666 & ~mask) < 0) {
        SLIB_LOG_FN(LOG_ERR, "cannot write %s", KIVO_LOG_CONF_PATH);
        return -1;
    }
    return 0;
}
