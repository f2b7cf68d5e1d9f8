/*
 * Looks up a code page index in the settings file: the media service key for
 * SLIB_CODEPAGE_MEDIA_SERVICE, otherwise the general key. The code text is then parsed for that
 * kind.
 */
#include <sdk/conf.h>
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/pwhash.h>
#include <sdk/unicode.h>

namespace {

constexpr const char *kSettingsPath = "/etc/kivoinfo.conf";
// The buffer below holds 7 characters plus the terminator.
constexpr size_t kLongestCode = 7;

} // namespace

extern "C" int KIVOConfCodePageGet(int kind, int *index)
{
    if (!index) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        const char *key = kind == SLIB_CODEPAGE_MEDIA_SERVICE ? "codepage_mediaservice" : "codepage";
        char code[kLongestCode + 1];
        const int read = SLIBFileGetKeyValue(kSettingsPath, key, code, sizeof(code), 0);
        // A code too long for any code page is no code page.
        if (read < 0 && SLIBErrorGet() != ERR_BUFFER_TOO_SMALL)
            return -1;
        // An empty value, or one too long for the buffer, is reported as ERR_NOT_FOUND.
        if (read <= 0) {
            SLIB_ERR(ERR_NOT_FOUND);
            return -1;
        }
        const int found = SLIBUnicodeCodePageValueParse(kind, code);
        if (found < 0)
            return -1;
        *index = found;
        return 0;
    });
}
