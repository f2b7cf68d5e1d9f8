/*
 * Writes every key and value of a string hash to a stream as one formatted line each, in slot
 * order, with an optional "[section]" line first. The format defaults to "%s=%s\n". It must have a
 * %s for the key, then "=", then a %s for the value, then a newline, and no conversion other than
 * those two and "%%". format_entry builds each line.
 */
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/internal/format_entry.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strhash.h>

#include "strhash_block.h"

namespace {

// "%s", later "=", later "%s", later a line feed, and no conversion other than
// those two "%s" (and "%%").
bool valid_line_format(std::string_view format)
{
    // For example, "%s = %s\n" passes, "%s\n%s" fails with no "=" between the texts, and "%s=%d\n"
    // fails in the loop below.
    const size_t key = format.find("%s");
    const size_t equals = key == format.npos ? key : format.find('=', key + 2);
    const size_t value = equals == format.npos ? equals : format.find("%s", equals + 1);
    if (value == format.npos || format.find('\n', value + 2) == format.npos)
        return false;
    int texts = 0;
    // Stepping past the character after each % makes "%%" a literal and keeps it from being read
    // as the start of a conversion.
    for (size_t i = format.find('%'); i != format.npos; i = format.find('%', i + 2)) {
        // A lone % at the very end is rejected.
        if (i + 1 >= format.size())
            return false;
        if (format[i + 1] == 's')
            ++texts;
        else if (format[i + 1] != '%')
            return false;
    }
    return texts == 2;
}

} // namespace

extern "C" int SLIBSzHashToFile(FILE *fp, const char *section, const SLIBSTRHASH *hash, const char *format)
{
    if (!format)
        format = "%s=%s\n";
    if (!fp || !hash || !valid_line_format(format)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // The section line is written before any entry. After a later write failure, it and the
    // earlier lines remain in the stream.
    if (section && fprintf(fp, "[%s]\n", section) < 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        for (uint32_t i = 0; i < hash->slots; ++i) {
            const char *key = SLIBSzHashSlotKey(hash, i);
            // Slots without a key give null and are skipped.
            if (key == nullptr)
                continue;
            const std::string line = slib::format_entry(format, key, SLIBSzHashSlotValue(hash, i));
            if (fwrite(line.data(), 1, line.size(), fp) != line.size()) {
                SLIB_ERR(ERR_WRITE_FAILED);
                return -1;
            }
        }
        return 0;
    });
}
