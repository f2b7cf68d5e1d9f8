/*
 * Helpers behind the Unicode API. to_utf16, to_utf8 and to_upper each call ICU twice: first
 * without a buffer to learn the length, then into a std::u16string or std::string of exactly that
 * size. They return 0 or an ERR_* code without setting it. copy_result moves a result into a
 * caller's C buffer. caseless_key and compare_keys build and order keys for case-insensitive
 * comparison through the process collator.
 */
#include <sdk/internal/unicode_text.h>

#include <climits>
#include <cstring>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <sdk/error.h>
#include <sdk/unicode.h>

namespace slib::unicode {

int to_utf16(std::string_view text, std::u16string &out)
{
    // The bound keeps the length within the int32_t that ICU takes.
    if (text.size() > INT32_MAX / 2)
        return ERR_SYSTEM;
    const auto length = static_cast<int32_t>(text.size());
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(nullptr, 0, &needed, text.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return ERR_SYSTEM;
    out.assign(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    // needed + 1 lets ICU place its NUL in the slot std::string keeps past the end, so the call
    // ends without a not-terminated warning.
    u_strFromUTF8(out.data(), needed + 1, nullptr, text.data(), length, &status);
    return U_FAILURE(status) ? ERR_SYSTEM : 0;
}

int to_utf8(std::u16string_view text, std::string &out)
{
    // A UTF-16 unit can take up to several UTF-8 bytes, so this bound is tighter than the one in
    // to_utf16.
    if (text.size() > INT32_MAX / 4)
        return ERR_SYSTEM;
    const auto length = static_cast<int32_t>(text.size());
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &needed, text.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return ERR_SYSTEM;
    out.assign(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), needed + 1, nullptr, text.data(), length, &status);
    return U_FAILURE(status) ? ERR_SYSTEM : 0;
}

int to_upper(std::u16string_view text, std::u16string &out)
{
    const char *locale = nullptr;
    // Case mapping follows the process locale; a failed locale check gives ERR_NOT_FOUND.
    if (SLIBUnicodeGetLocale(nullptr, &locale) < 0)
        return ERR_NOT_FOUND;
    if (text.size() > INT32_MAX / 4)
        return ERR_SYSTEM;
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = u_strToUpper(nullptr, 0, text.data(), length, locale, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return ERR_SYSTEM;
    out.assign(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strToUpper(out.data(), needed + 1, text.data(), length, locale, &status);
    return U_FAILURE(status) ? ERR_SYSTEM : 0;
}

// Copies only when the whole result plus its NUL fits; otherwise out becomes an empty string.
// Either way the full length is returned, so a return of size or more means nothing was copied.
// Example: "abc" with size 3 gives "" and 3, while size 4 gives "abc" and 3.
int copy_result(std::string_view result, char *out, int size)
{
    const auto length = static_cast<int>(result.size());
    if (out && size > 0) {
        if (result.size() < static_cast<size_t>(size)) {
            memcpy(out, result.data(), result.size());
            out[result.size()] = '\0';
        } else {
            out[0] = '\0';
        }
    }
    return length;
}

// The key is the collator's sort key of the upper-cased text, without its trailing NUL. If the
// collator, a conversion or the key fails, the raw text bytes are used with converted left false.
CaselessKey caseless_key(const char *text)
{
    CaselessKey key;
    std::u16string wide;
    std::u16string upper;
    UCollator *collator = SLIBUnicodeOpenCollator();
    if (collator && to_utf16(text, wide) == 0 && to_upper(wide, upper) == 0) {
        const auto length = static_cast<int32_t>(upper.size());
        const int32_t needed = ucol_getSortKey(collator, upper.data(), length, nullptr, 0);
        if (needed > 0) {
            key.bytes.assign(static_cast<size_t>(needed), '\0');
            ucol_getSortKey(collator, upper.data(), length,
                            reinterpret_cast<uint8_t *>(key.bytes.data()), needed);
            key.bytes.resize(static_cast<size_t>(needed - 1)); // drop the key's NUL
            key.converted = true;
            return key;
        }
    }
    key.bytes = text;
    return key;
}

int compare_keys(const CaselessKey &a, const CaselessKey &b)
{
    // Converted keys sort before raw ones, so the two kinds never interleave.
    if (a.converted != b.converted)
        return a.converted ? -1 : 1;
    const int order = a.bytes.compare(b.bytes);
    // Reduces compare's result to -1, 0 or 1.
    return (order > 0) - (order < 0);
}

} // namespace slib::unicode
