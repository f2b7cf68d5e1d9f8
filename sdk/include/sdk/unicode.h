/* Unicode layer over ICU (root locale): UTF-8/UTF-16 conversion, full
 * upper-case mapping, code-point counting, collation, and the code-page
 * converters of the appliance's languages. Collator and converters are
 * opened on first use and cached for the life of the process. */
#ifndef SDK_UNICODE_H
#define SDK_UNICODE_H

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/umachine.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SLIB_CONVERTER_COUNT = 34,
    SLIB_CONVERTER_UTF8 = 0,
    SLIB_CONVERTER_UTF16 = 1,
    SLIB_CONVERTER_MAC_OFFSET = 16 /* Macintosh converter = Windows converter + 16 */
};

/* Kinds of SLIBUnicodeCodePageValueParse. */
enum {
    SLIB_CODEPAGE_WINDOWS = 1,
    SLIB_CODEPAGE_DOS = 2,
    SLIB_CODEPAGE_MAC = 3,
    SLIB_CODEPAGE_WINDOWS_ALT = 4
};

/* Copy rule of the UTF-8 results: the byte length (without NUL) is returned;
 * the text is copied only when that length is below size, otherwise out
 * receives an empty text. size 0 (out may be NULL) only measures. */
int SLIBUnicodeUTF8StrUpper(const char *text, char *out, int size);
/* *buffer is a malloc'ed buffer of size code units; grown when too small.
 * Returns the length in code units. */
int SLIBUnicodeUTF16StrUpper(const UChar *text, UChar **buffer, int size);
/* -1, 0 or 1; -2 on error. */
int SLIBUnicodeUTF8StrCaseCmp(const char *a, const char *b);
int SLIBUnicodeUTF8StrCountChar(const char *text);
UCollator *SLIBUnicodeOpenCollator(void);
/* force non-NULL re-checks the name against the accepted list. 1 or -1. */
int SLIBUnicodeGetLocale(const void *force, const char **locale);
UConverter *SLIBUnicodeOpenConvertor(int index);
/* The text in the converter's code page; copy rule as SLIBUnicodeUTF8StrUpper. */
int SLIBUnicodeStrUTF8ToCP(int index, const char *text, char *out, int size);
/* Converter index of a language code ("enu", "rus", ...), -1 if unknown. */
int SLIBUnicodeCodePageValueParse(int kind, const char *code);

#ifdef __cplusplus
}
#endif

#endif
