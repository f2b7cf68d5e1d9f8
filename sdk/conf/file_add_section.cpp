#include <unistd.h>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

/* 1 when the section exists; 0 when not (last_open: the last line lacks its
 * line feed, or the file is empty); -1 on a read error. */
int find_section(FILE *in, std::string_view section, bool &last_open)
{
    LineReader reader(in);
    std::string_view line;
    last_open = true;
    while (reader.next(line)) {
        if (is_header_of(line, section))
            return 1;
        last_open = line.back() != '\n';
    }
    return reader.finish(0);
}

int append_section(FILE *file, const char *section, SLIBSTRHASH *entries, const char *format, bool last_open)
{
    /* A stream switching from reading to writing needs a seek in between. */
    if (std::fseek(file, 0, SEEK_END) != 0 || (last_open && !write_all(file, "\n"))) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    if (SLIBSzHashToFile(file, section, entries, format) != 0)
        return -1;
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 1;
}

} // namespace

extern "C" int ErrSLIBFileAddSection(const char *path, const char *section, SLIBSTRHASH *entries, const char *format)
{
    if (path == nullptr || section == nullptr || entries == nullptr || !hash_entries_valid(entries) ||
        std::string_view(section).find_first_of("\r\n") != std::string_view::npos) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        File file(std::fopen(path, "r+e"));
        if (!file) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        bool last_open = false;
        int found = find_section(file.get(), section, last_open);
        if (found != 0)
            return found > 0 ? 0 : -1;
        return append_section(file.get(), section, entries, format, last_open);
    });
}
