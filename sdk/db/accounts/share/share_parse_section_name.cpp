/*
 * Copies the section name found in a header line into buf. It passes size - 1 as the limit to
 * section_name_of, which leaves room for the closing NUL.
 */
#include <cstring>

#include <sdk/error.h>
#include <sdk/internal/section_name.h>
#include <sdk/share.h>

extern "C" int KIVOShareParseSectionName(const char *line, char *buf, int size)
{
    if (line == nullptr || buf == nullptr || size <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string_view name = slib::section_name_of(line, static_cast<size_t>(size) - 1);
    std::memcpy(buf, name.data(), name.size());
    buf[name.size()] = '\0';
    return 0;
}
