#include <new>
#include <string>

#include <unicode/ustring.h>

#include <sdk/error.h>
#include <sdk/unicode.h>

#include <sdk/internal/unicode_text.h>

extern "C" int SLIBUnicodeUTF8StrCountChar(const char *text)
{
    if (!text) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    try {
        std::u16string wide;
        if (int code = slib::unicode::to_utf16(text, wide)) {
            SLIB_ERR(code);
            return -1;
        }
        return u_countChar32(wide.data(), static_cast<int32_t>(wide.size()));
    } catch (const std::bad_alloc &) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
}
