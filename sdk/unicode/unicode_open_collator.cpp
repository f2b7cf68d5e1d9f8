/*
 * Returns the process-wide ICU collator for the current locale, opening it on the first call. When
 * the locale check or ucol_open fails it returns nullptr with the error set, and the next call
 * tries again.
 */
#include <sdk/error.h>
#include <sdk/unicode.h>

extern "C" UCollator *SLIBUnicodeOpenCollator(void)
{
    // Opened once and kept for the life of the process.
    static UCollator *collator = nullptr;
    if (collator)
        return collator;
    const char *locale = nullptr;
    if (SLIBUnicodeGetLocale(nullptr, &locale) < 0)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator *opened = ucol_open(locale, &status);
    if (U_FAILURE(status) || !opened) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    collator = opened;
    return collator;
}
