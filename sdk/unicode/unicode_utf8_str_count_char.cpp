/*
 * Counts code points in a UTF-8 string by converting it to UTF-16 and counting with u_countChar32,
 * so a surrogate pair counts once; -1 means null input or a failed conversion.
 */
#include <string>

#include <unicode/ustring.h>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/unicode.h>

#include <sdk/internal/unicode_text.h>

extern "C" int SLIBUnicodeUTF8StrCountChar(const char *text)
{
    if (!text) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::u16string wide;
        if (int code = slib::unicode::to_utf16(text, wide)) {
            SLIB_ERR(code);
            return -1;
        }
        return u_countChar32(wide.data(), static_cast<int32_t>(wide.size()));
    });
}
