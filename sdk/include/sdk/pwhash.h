/* The SMB password hashes (LAN Manager, in the configured Windows code page,
 * and NT) and the reversible rotor scrambler of stored setting values. */
#ifndef SDK_PWHASH_H
#define SDK_PWHASH_H

#include <sdk/unicode.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SLIB_SMB_HASH_SIZE = 16,
    /* Kind of KIVOConfCodePageGet that reads the media service's own setting
     * (a Windows converter); the other kinds read "codepage". */
    SLIB_CODEPAGE_MEDIA_SERVICE = SLIB_CODEPAGE_WINDOWS_ALT
};

/* Converter index of the language configured in /etc/kivoinfo.conf
 * ("codepage", or "codepage_mediaservice" for kind 4). 0 or -1. */
int KIVOConfCodePageGet(int kind, int *index);

/* 16-byte hashes into out (size at least 16). 0 or -1. */
int SLIBEncodingSmbLmHash(const char *password, unsigned char *out, int size);
int SLIBEncodingSmbMd4Hash(const char *password, unsigned char *out, int size);

/* Rotor-scrambled copy of text (strlen bytes) into out, the rest of out
 * zeroed; size must exceed the length. The same call over the output
 * restores the text. The output may hold zero bytes: to restore such an
 * output, give its bytes and length to KIVOStrCryptLen. 0 or -1. */
int KIVOStrCrypt(const char *text, char *out, int size);
int KIVOStrCryptLen(const char *bytes, int length, char *out, int size);

#ifdef __cplusplus
}
#endif

#endif
