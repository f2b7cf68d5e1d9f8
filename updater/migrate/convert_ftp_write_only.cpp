#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sdk/conf.h>

#include "run/run.h"

namespace {

constexpr const char *kSmbConf = "/usr/kivo/etc/smb.conf";
constexpr const char *kWriteOnly = "ftp write only";
constexpr const char *kDisabled = "\tftp disable list=yes\n"
                                  "\tftp disable modify=yes\n"
                                  "\tftp disable download=yes\n";

// A share that was write-only over FTP may neither list, modify nor download.
int convert_lines(FILE *in, FILE *out, void *)
{
    slib::LineReader reader(in);
    std::string_view line;
    while (reader.next(line)) {
        if (strstr(line.data(), kWriteOnly) != nullptr)
            line = strstr(line.data(), "yes") != nullptr ? kDisabled : "";
        if (fwrite(line.data(), 1, line.size(), out) != line.size())
            return -1;
    }
    return reader.failed() ? -1 : 0;
}

} // namespace

// Replaced durably with its owner and mode; smb.conf stays as it was on any failure.
extern "C" int ConvertFTPWriteOnly(void)
{
    if (SLIBFileRewrite(kSmbConf, convert_lines, nullptr, 0) >= 0)
        return 0;
    const int err = errno;
    SLIBLog(LOG_ERR, "%s (%d) Failed to open %s (%s)", UPDT_SOURCE, __LINE__, kSmbConf, strerror(err));
    return -1;
}
