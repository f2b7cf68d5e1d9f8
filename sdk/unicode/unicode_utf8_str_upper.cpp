/*
 * Uppercases a UTF-8 string by way of UTF-16 and hands the UTF-8 result to copy_result, whose
 * return is passed on; -1 with the error recorded means bad arguments or a failed step.
 */
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/unicode.h>

#include <sdk/internal/unicode_text.h>

extern "C" int SLIBUnicodeUTF8StrUpper(const char *text, char *out, int size)
{
    // A null out is accepted only with size 0.
    if (!text || size < 0 || (!out && size > 0)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::u16string wide;
        std::u16string upper;
        std::string result;
        if (int code = slib::unicode::to_utf16(text, wide)) {
            SLIB_ERR(code);
            return -1;
        }
        if (int code = slib::unicode::to_upper(wide, upper)) {
            SLIB_ERR(code);
            return -1;
        }
        if (int code = slib::unicode::to_utf8(upper, result)) {
            SLIB_ERR(code);
            return -1;
        }
        return slib::unicode::copy_result(result, out, size);
    });
}
