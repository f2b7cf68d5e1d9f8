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

std::string format_entry(std::string_view format, std::string_view first, std::string_view second)
{
    std::string text;
    text.reserve(format.size() + first.size() + second.size());
    int argument = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        ++i;
        if (format[i] == 's')
            text += argument++ == 0 ? first : second;
        else
            text += format[i];
    }
    return text;
}

bool entry_text_valid(std::string_view key, std::string_view value) noexcept
{
    return !trim_space(key).empty() && key.find_first_of("=\r\n") == std::string_view::npos &&
           value.find_first_of("\r\n") == std::string_view::npos;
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
