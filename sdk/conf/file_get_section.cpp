/*
 * Loads the key/value lines of one named section into a hash. It reads from the line after the
 * section's header up to the next line that starts with "[", and returns the hash's entry count.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

int read_section(FILE *in, std::string_view section, SLIBSTRHASH **out)
{
    LineReader reader(in);
    std::string_view line;
    bool inside = false;
    std::string key;
    std::string value;
    while (reader.next(line)) {
        if (!inside) {
            // Only the first header for the section is used. Reading stops at the next header, so
            // a repeated section later in the file is ignored.
            inside = is_header_of(line, section);
            continue;
        }
        if (!line.empty() && line.front() == '[')
            break;
        if (split_body_line(line, key, value) && SLIBSzHashSetValue(out, key.c_str(), value.c_str()) < 0)
            return -1;
    }
    return reader.finish(static_cast<int>((*out)->used));
}

} // namespace

extern "C" int SLIBFileGetSection(const char *path, const char *section, SLIBSTRHASH **out)
{
    if (path == nullptr || section == nullptr || out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return read_file_into(path, out, SLIBSzHashAlloc, SLIBSzHashFree, [&](FILE *in, SLIBSTRHASH **hash) {
        return read_section(in, section, hash);
    });
}
