#include <array>

#include <sdk/error.h>
#include <sdk/unicode.h>

namespace {

/* The appliance's converters by index. Its own ICU data files carry them as
 * kivo_win_* and kivo_mac_*; here each opens the standard code page that ICU
 * ships for the same language:
 *   kivo_win_<language> (2-12): the DOS (OEM) code page of the language, or
 *     the Windows multi-byte code page for the East Asian languages;
 *   kivo_win_<language>_125x (13-17): the Windows code page of that number;
 *   kivo_mac_* (18-33): the Macintosh code page; Mac Japanese, Chinese and
 *     Korean are the Shift_JIS, EUC-CN (GB 2312), EUC-KR and Big5 encodings. */
struct Converter {
    const char *appliance_name;
    const char *icu_name;
};

constexpr std::array<Converter, SLIB_CONVERTER_COUNT> converters = {{
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"kivo_win_english", "ibm-437"},
    {"kivo_win_greek", "ibm-737"},
    {"kivo_win_westeuro", "ibm-850"},
    {"kivo_win_latin2", "ibm-852"},
    {"kivo_win_turkish", "ibm-857"},
    {"kivo_win_icelandic", "ibm-861"},
    {"kivo_win_cyrillic", "ibm-866"},
    {"kivo_win_japanese", "windows-932"},
    {"kivo_win_chinsimp", "windows-936"},
    {"kivo_win_korean", "windows-949"},
    {"kivo_win_chintrad", "windows-950"},
    {"kivo_win_easteuro_1250", "windows-1250"},
    {"kivo_win_cyrillic_1251", "windows-1251"},
    {"kivo_win_westeuro_1252", "windows-1252"},
    {"kivo_win_greek_1253", "windows-1253"},
    {"kivo_win_turkish_1254", "windows-1254"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_greek", "x-mac-greek"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_turkish", "x-mac-turkish"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_cyrillic", "x-mac-cyrillic"},
    {"kivo_mac_japanese", "Shift_JIS"},
    {"kivo_mac_chinsimp", "EUC-CN"},
    {"kivo_mac_korean", "EUC-KR"},
    {"kivo_mac_chintrad", "Big5"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_cyrillic", "x-mac-cyrillic"},
    {"kivo_mac_eng_euro", "macintosh"},
    {"kivo_mac_greek", "x-mac-greek"},
    {"kivo_mac_turkish", "x-mac-turkish"},
}};

} // namespace

extern "C" UConverter *SLIBUnicodeOpenConvertor(int index)
{
    if (index < 0 || index >= SLIB_CONVERTER_COUNT) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // Opened once per index and kept for the life of the process.
    static std::array<UConverter *, SLIB_CONVERTER_COUNT> cache{};
    const auto slot = static_cast<size_t>(index);
    if (cache[slot])
        return cache[slot];
    UErrorCode status = U_ZERO_ERROR;
    UConverter *opened = ucnv_open(converters[slot].icu_name, &status);
    if (U_FAILURE(status) || !opened) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    cache[slot] = opened;
    return opened;
}
