/* Small text helpers: trimming, splitting into string lists, joining,
 * replacing, the colon escaping of colon-separated account files, and the
 * realloc that frees on failure. */
#ifndef SDK_STRUTIL_H
#define SDK_STRUTIL_H

#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Trims tab, LF, CR and space, then one pair of surrounding double quotes.
 * out NULL (or equal to text) trims in place. Returns the length or -1. */
int SLIBStrTrimSpace(char *text, char *out);
/* strsep that skips empty tokens; cuts *cursor in place. */
char *SLIBStrSepSkipEmpty(char **cursor, const char *delimiters);
/* Every token, empty ones included; returns the number pushed or -1. */
int SLIBStrSep(const char *text, const char *delimiters, SLIBSTRLIST **out);
/* Non-empty tokens only; *out must be a list. Returns the number pushed or -1. */
int SLIBStrTok(const char *text, const char *delimiters, SLIBSTRLIST **out);
/* Pushes the trimmed key and value around the first "="; 0 or -1. */
int SLIBStrSepPair(const char *text, SLIBSTRLIST **out);
/* Joins the non-NULL items with separator into *buffer (allocated or grown
 * with SLIBMemRealloc); *buffer_size becomes the bytes the text needs. */
int SLIBStrJoin(const char *const *items, int count, const char *separator, char **buffer,
                int *buffer_size);
/* Replaces the first occurrence of old; 1 replaced, 0 absent, -1 error. */
int SLIBStrReplace(char *text, const char *old, const char *new_text, char *out, int size);
/* ":" -> ";," and ";" -> ";;"; out holds capacity + 1 bytes. Length or -1. */
int SLIBStrEncodeColon(const char *text, char *out, int capacity);
/* Inverse of SLIBStrEncodeColon; out holds strlen(text) + 1 bytes. Length or -1. */
int SLIBStrDecodeColon(const char *text, char *out, int size);
/* size 0: NULL, block untouched; failure frees the old block. */
void *SLIBMemRealloc(void *block, int size);
void SLIBMemFree(void *block);

#ifdef __cplusplus
}
#endif

#endif
