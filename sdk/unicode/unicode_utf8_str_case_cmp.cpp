/*
 * Compares two UTF-8 strings case-insensitively. It uppercases each one as UTF-16 and orders the
 * pair with the collator from SLIBUnicodeOpenCollator. It returns -1, 0 or 1, or -2 on null input,
 * a missing collator or a failed conversion.
 */
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/unicode.h>

#include <sdk/internal/unicode_text.h>

namespace {

int upper_utf16(const char *text, std::u16string &upper)
{
    std::u16string wide;
    if (int code = slib::unicode::to_utf16(text, wide))
        return code;
    return slib::unicode::to_upper(wide, upper);
}

} // namespace

extern "C" int SLIBUnicodeUTF8StrCaseCmp(const char *a, const char *b)
{
    if (!a || !b) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -2;
    }
    UCollator *collator = SLIBUnicodeOpenCollator();
    if (!collator)
        return -2;
    return SLIB_NO_THROW(-2, [&] {
        std::u16string upper_a;
        std::u16string upper_b;
        int code = upper_utf16(a, upper_a);
        // b is converted only if a succeeded, so code keeps the first failure.
        if (code == 0)
            code = upper_utf16(b, upper_b);
        if (code) {
            SLIB_ERR(code);
            return -2;
        }
        switch (ucol_strcoll(collator, upper_a.data(), static_cast<int32_t>(upper_a.size()),
                             upper_b.data(), static_cast<int32_t>(upper_b.size()))) {
        case UCOL_LESS:
            return -1;
        case UCOL_GREATER:
            return 1;
        // Equal collation lands here.
        default:
            return 0;
        }
    });
}
