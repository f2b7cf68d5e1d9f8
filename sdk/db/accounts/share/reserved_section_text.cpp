#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/share.h>

#include "share_internal.h"

namespace slib::share {

namespace {

// A line that other readers would take for the start of a section, or that is more than one line.
bool starts_section(const char *line)
{
    return *line == '[' || breaks_line(line);
}

} // namespace

int reserved_section_text(const SLIBSTRLIST &list, std::string &text)
{
    const char *name = list.count > 0 ? SLIBSzListGet(&list, 0) : nullptr;
    if (name == nullptr || KIVOShareSectionTypeGet(name) != 1) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    text = std::string("[") + name + "]\n";
    std::string_view last;
    for (uint32_t i = 1; i < list.count; ++i) {
        const char *line = SLIBSzListGet(&list, static_cast<int>(i));
        if (line == nullptr || starts_section(line))
            continue;
        text += line;
        text += '\n';
        last = line;
    }
    // A final line continued with a backslash would swallow the next section's header.
    if (!last.empty() && last.back() == '\\')
        text += '\n';
    return 0;
}

} // namespace slib::share
