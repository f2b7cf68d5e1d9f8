/*
 * Asks a helper program, through a pipe, whether the default settings enable RAID. It returns 1
 * when the answer starts with "yes" in any case, and 0 otherwise, including when the pipe or the
 * read fails.
 */
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/raid.h>

#include <strings.h>

#include <cstdio>

namespace {

constexpr const char kSupportRaidCommand[] = "/bin/get_key_value /etc.defaults/kivoinfo.conf supportraid";

}  // namespace

extern "C" int KIVOConfSupportRAID(void)
{
    // A fixed command line: no outside text reaches the shell.
    slib::Pipe answer(popen(kSupportRaidCommand, "r"));
    if (!answer) {
        SLIB_LOG_AT(LOG_ERR, "Failed to popen cmd = '%s', errno=%m", kSupportRaidCommand);
        return 0;
    }
    // Only the first few characters matter; "YES\n" gives 1 and "no" gives 0.
    char line[8] = {};
    if (!std::fgets(line, sizeof(line), answer.get()))
        return 0;
    return strncasecmp(line, "yes", 3) == 0 ? 1 : 0;
}
