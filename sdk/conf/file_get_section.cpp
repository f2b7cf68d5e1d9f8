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
            inside = is_header_of(line, section);
            continue;
        }
        if (!line.empty() && line.front() == '[')
            break;
        if (split_body_line(line, key, value) && SLIBSzHashSetValue(out, key.c_str(), value.c_str()) < 0)
            return -1;
    }
    if (reader.failed()) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    return static_cast<int>((*out)->used);
}

} // namespace

extern "C" int SLIBFileGetSection(const char *path, const char *section, SLIBSTRHASH **out)
{
    if (path == nullptr || section == nullptr || out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return guarded([&] {
        File in(std::fopen(path, "re"));
        if (!in) {
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        bool allocated = *out == nullptr;
        if (allocated && (*out = SLIBSzHashAlloc(0)) == nullptr)
            return -1;
        int count = read_section(in.get(), section, out);
        if (count < 0 && allocated) {
            SLIBSzHashFree(*out);
            *out = nullptr;
        }
        return count;
    });
}
