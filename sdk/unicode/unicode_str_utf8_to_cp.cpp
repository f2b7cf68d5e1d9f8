/*
 * Converts UTF-8 text into the code page of a converter index. The text goes first to UTF-16, then
 * through the cached ICU converter into bytes, and copy_result places the bytes in the caller's
 * buffer. The return value is the converted length in bytes, so a caller can pass a null out with
 * size 0 to learn the size needed.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/unicode.h>

#include <sdk/internal/unicode_text.h>

namespace {

// Converts UTF-16 into the converter's bytes in out, returning 0 or ERR_SYSTEM.
int from_utf16(UConverter *converter, const std::u16string &wide, std::string &out)
{
    const auto length = static_cast<int32_t>(wide.size());
    UErrorCode status = U_ZERO_ERROR;
    // Asking for the length first: stateful code pages (UTF-16 with its
    // byte-order mark) need more than the per-character maximum suggests.
    const int32_t needed = ucnv_fromUChars(converter, nullptr, 0, wide.data(), length, &status);
    // With no target, nonempty output reports U_BUFFER_OVERFLOW_ERROR as expected; any other
    // failure stops here, while empty input gives needed 0 and no error.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return ERR_SYSTEM;
    out.assign(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    // needed + 1 lets ICU write its NUL into the terminator slot that std::string keeps after its
    // contents.
    ucnv_fromUChars(converter, out.data(), needed + 1, wide.data(), length, &status);
    return U_FAILURE(status) ? ERR_SYSTEM : 0;
}

} // namespace

extern "C" int SLIBUnicodeStrUTF8ToCP(int index, const char *text, char *out, int size)
{
    // out may be null only together with size 0, which is the size query.
    if (!text || size < 0 || (!out && size > 0)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // UTF-8 output needs no conversion, so the text is copied as it is.
    if (index == SLIB_CONVERTER_UTF8)
        return slib::unicode::copy_result(text, out, size);
    UConverter *converter = SLIBUnicodeOpenConvertor(index);
    if (!converter)
        return -1;
    return SLIB_NO_THROW(-1, [&] {
        std::u16string wide;
        std::string result;
        int code = slib::unicode::to_utf16(text, wide);
        // A failed UTF-16 step skips the conversion, and its code becomes the error.
        if (code == 0)
            code = from_utf16(converter, wide, result);
        if (code) {
            SLIB_ERR(code);
            return -1;
        }
        return slib::unicode::copy_result(result, out, size);
    });
}
