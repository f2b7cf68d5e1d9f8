/*
 * Counts the section header lines of a configuration file. A path that cannot be stat'ed counts as
 * 0 sections. A directory, or a file that cannot be opened, is an error and returns -1.
 */
#include <sys/stat.h>

#include <cstring>

#include <sdk/conf.h>

#include "backup_internal.h"

extern "C" int KIVOBackupConfSectionCount(const char *path)
{
    if (path == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        struct stat st;
        if (stat(path, &st) != 0)
            return 0;
        slib::File in(std::fopen(path, "re"));
        if (!in || S_ISDIR(st.st_mode)) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        slib::LineReader reader(in.get());
        std::string_view line;
        int count = 0;
        while (reader.next(line))
            count += SLIBFileIsSectionLine(reader.buffer(), static_cast<int>(std::strlen(reader.buffer())));
        return reader.finish(count);
    });
}
