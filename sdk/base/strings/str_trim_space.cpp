#include <cstring>
#include <functional>
#include <string_view>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strutil.h>

extern "C" int SLIBStrTrimSpace(char *text, char *out)
{
    if (!text) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = strlen(text);
    std::less<const char *> before;
    // Writing forward into a target that starts inside the text would overrun what is still unread.
    if (before(text, out) && !before(text + length, out)) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    char *target = out ? out : text;
    const std::string_view result = slib::trim_blanks_and_quotes({text, length});
    memmove(target, result.data(), result.size());
    target[result.size()] = '\0';
    return static_cast<int>(result.size());
}
