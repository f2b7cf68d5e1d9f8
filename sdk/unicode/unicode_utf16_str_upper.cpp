/*
 * Upper-cases a NUL-terminated UTF-16 string into a caller's malloc'ed buffer of size units. When
 * the result plus its NUL does not fit, the buffer is grown with realloc and the mapping runs
 * again. The return value is the result length in units.
 */
#include <cstdlib>

#include <unicode/ustring.h>

#include <sdk/error.h>
#include <sdk/unicode.h>

namespace {

// status is reset before each call, since an ICU call does nothing when its status already holds a
// failure.
int32_t upper_into(const UChar *text, UChar *buffer, int size, const char *locale,
                   UErrorCode &status)
{
    status = U_ZERO_ERROR;
    return u_strToUpper(buffer, size, text, -1, locale, &status);
}

} // namespace

extern "C" int SLIBUnicodeUTF16StrUpper(const UChar *text, UChar **buffer, int size)
{
    // *buffer must already be allocated, and realloc may move it.
    if (!text || !buffer || !*buffer || size <= 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *locale = nullptr;
    if (SLIBUnicodeGetLocale(nullptr, &locale) < 0)
        return -1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = upper_into(text, *buffer, size, locale, status);
    // A result that fills the buffer exactly has no room for its NUL: grow then too.
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        const size_t units = static_cast<size_t>(length) + 1;
        // When realloc fails, the old buffer stays in *buffer and still belongs to the caller.
        auto *grown = static_cast<UChar *>(realloc(*buffer, units * sizeof(UChar)));
        if (!grown) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *buffer = grown;
        length = upper_into(text, grown, static_cast<int>(units), locale, status);
    }
    // A failure, or a result still without its NUL after growing, gives ERR_SYSTEM.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    return length;
}
