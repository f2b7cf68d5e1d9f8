/*
 * Maps a language code from the appliance's code-page setting to a converter index. The code is
 * looked up case-insensitively in the languages table, and kind selects the Windows, DOS or
 * Macintosh index of the matching entry.
 */
#include <strings.h>

#include <array>

#include <sdk/error.h>
#include <sdk/unicode.h>

namespace {

// The appliance's code-page setting names a language; each has a Windows and
// a DOS converter index.
struct Language {
    const char *code;
    // Index used for both Windows kinds; it is also the base of the Macintosh index.
    int windows;
    int dos;
};

constexpr std::array<Language, 21> languages = {{
    {"utf8", 0, 0},  {"enu", 15, 2}, {"fre", 15, 4}, {"ger", 15, 4}, {"ita", 15, 4},
    {"spn", 15, 4},  {"cht", 12, 12}, {"chs", 10, 10}, {"jpn", 9, 9}, {"krn", 11, 11},
    {"ptb", 15, 4},  {"rus", 14, 8}, {"dan", 15, 4}, {"nor", 15, 4}, {"sve", 15, 4},
    {"nld", 15, 4},  {"plk", 13, 5}, {"ptg", 15, 4}, {"hun", 13, 5}, {"trk", 17, 6},
    {"csy", 13, 5},
}};

// Logs the kind and sets ERR_BAD_PARAMETER for a null code or an unknown kind; it always returns
// -1.
int bad_kind(int kind)
{
    SLIB_LOG_AT(LOG_ERR, "Bad parameter (%d).", kind);
    SLIB_ERR(ERR_BAD_PARAMETER);
    return -1;
}

} // namespace

extern "C" int SLIBUnicodeCodePageValueParse(int kind, const char *code)
{
    if (!code)
        return bad_kind(kind);
    const Language *found = nullptr;
    for (const Language &language : languages) {
        if (strcasecmp(language.code, code) == 0) {
            found = &language;
            break;
        }
    }
    // An unknown language code returns -1 without setting an error code.
    if (!found)
        return -1;
    switch (kind) {
    case SLIB_CODEPAGE_WINDOWS:
    case SLIB_CODEPAGE_WINDOWS_ALT:
        return found->windows;
    case SLIB_CODEPAGE_DOS:
        return found->dos;
    case SLIB_CODEPAGE_MAC:
        // UTF-8 has no Macintosh variant: +16 would name the Greek code page.
        if (found->windows == SLIB_CONVERTER_UTF8)
            return SLIB_CONVERTER_UTF8;
        // Example: "rus" has Windows index 14, so the Macintosh kind gives 14 +
        // SLIB_CONVERTER_MAC_OFFSET.
        return found->windows + SLIB_CONVERTER_MAC_OFFSET;
    default:
        return bad_kind(kind);
    }
}
