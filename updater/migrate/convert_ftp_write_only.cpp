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

struct Line {
    char *data = nullptr;
    size_t capacity = 0;
    ~Line() { free(data); }
};

// A share that was write-only over FTP may neither list, modify nor download.
int convert_lines(FILE *in, FILE *out, void *)
{
    Line line;
    ssize_t length = 0;
    while ((length = getline(&line.data, &line.capacity, in)) >= 0) {
        const char *text = line.data;
        if (strstr(text, kWriteOnly) != nullptr) {
            text = strstr(text, "yes") != nullptr ? kDisabled : "";
            length = static_cast<ssize_t>(strlen(text));
        }
        if (fwrite(text, 1, static_cast<size_t>(length), out) != static_cast<size_t>(length))
            return -1;
    }
    return ferror(in) ? -1 : 0;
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
