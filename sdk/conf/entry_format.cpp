#include "conf_internal.h"

namespace slib::conf {

bool entry_format_valid(const char *format) noexcept
{
    if (format == nullptr)
        return false;
    int strings = 0;
    const char *p = format;
    for (; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == 's')
            ++strings;
        else if (*p != '%')
            return false;
    }
    /* Each entry must end its line, or the next line would be glued to it. */
    return strings == 2 && p[-1] == '\n';
}

bool entry_text_valid(std::string_view key, std::string_view value) noexcept
{
    /* The key must read back as itself: readers trim it and skip comment lines. A key that
     * does not would be appended again on every later write. */
    return !key.empty() && trim_blanks_and_quotes(key) == key &&
           key.find_first_of("=\r\n") == std::string_view::npos && key.front() != '#' && key.front() != ';' &&
           value.find_first_of("\r\n") == std::string_view::npos;
}

bool line_text_valid(const char *text) noexcept
{
    return text == nullptr || std::string_view(text).find_first_of("\r\n") == std::string_view::npos;
}

bool hash_entries_valid(const SLIBSTRHASH *hash) noexcept
{
    for (uint32_t i = 0; hash != nullptr && i < hash->slots; ++i) {
        const char *key = SLIBSzHashSlotKey(hash, i);
        if (key != nullptr && *key != '\0' && !entry_text_valid(key, SLIBSzHashSlotValue(hash, i)))
            return false;
    }
    return true;
}

bool write_all(FILE *out, std::string_view bytes) noexcept
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

} // namespace slib::conf
