/*
 * Replaces the first occurrence of old in text with new_text, writing the result to out or, when
 * out is null, back into text.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strutil.h>

extern "C" int SLIBStrReplace(char *text, const char *old, const char *new_text, char *out, int size)
{
    if (!text || !old || !new_text) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t text_length = strlen(text);
    const size_t old_length = strlen(old);
    const size_t new_length = strlen(new_text);
    const long long result_length = static_cast<long long>(text_length) - static_cast<long long>(old_length)
        + static_cast<long long>(new_length);
    // size is the target's bytes: the result needs its NUL too.
    if (size <= result_length) {
        SLIB_ERR(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    const char *found = strstr(text, old);
    // An absent old returns 0 and leaves out untouched, though the size was still checked.
    if (!found)
        return 0;
    return SLIB_NO_THROW(-1, [&] {
        const size_t at = static_cast<size_t>(found - text);
        // Built in a std::string so that writing back into text overwrites nothing unread:
        // "abcabc" with "bc" replaced by "X" gives "aXabc".
        std::string result(text, at);
        result.append(new_text, new_length);
        result.append(text + at + old_length);
        memcpy(out ? out : text, result.c_str(), result.size() + 1);
        return 1;
    });
}
