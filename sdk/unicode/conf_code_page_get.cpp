/*
 * Reads the language code from /etc/kivoinfo.conf and turns it into a converter index for kind
 * through SLIBUnicodeCodePageValueParse. The media-service kind reads the "codepage_mediaservice"
 * key, and every other kind reads "codepage".
 */
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/pwhash.h>
#include <sdk/unicode.h>

#include "pwhash_internal.h"

namespace {

constexpr const char *kSettingsPath = "/etc/kivoinfo.conf";
// Longer values are reported as not found without looking them up in the language table.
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
        std::string code;
        const int read = slib::pwhash::read_setting(kSettingsPath, key, code);
        if (read < 0)
            return -1;
        // A missing key, an empty value and an overlong value all give ERR_NOT_FOUND, while a
        // failed file read keeps the code that read_setting set.
        if (read == 0 || code.size() > kLongestCode) {
            SLIB_ERR(ERR_NOT_FOUND);
            return -1;
        }
        const int found = SLIBUnicodeCodePageValueParse(kind, code.c_str());
        if (found < 0)
            return -1;
        *index = found;
        return 0;
    });
}
