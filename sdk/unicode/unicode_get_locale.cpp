/*
 * Reports the process's ICU locale, which is fixed at the root locale "", and checks it once
 * against the accepted list. A success is remembered in locale_checked.
 */
#include <array>
#include <string_view>

#include <sdk/error.h>
#include <sdk/unicode.h>

namespace {

constexpr std::array<std::string_view, 11> accepted_locales = {
    "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN",
    "zh_TW_STROKE",
};

// The appliance runs in the ICU root locale.
constexpr const char *current_locale = "";
// Set after the first successful check; later calls skip the scan unless force is non-null.
bool locale_checked = false;

} // namespace

extern "C" int SLIBUnicodeGetLocale(const void *force, const char **locale)
{
    // *locale is set even when the check that follows fails.
    if (locale)
        *locale = current_locale;
    if (!force && locale_checked)
        return 1;
    for (std::string_view name : accepted_locales) {
        if (name == current_locale) {
            locale_checked = true;
            return 1;
        }
    }
    SLIB_ERR(ERR_NOT_FOUND);
    return -1;
}
