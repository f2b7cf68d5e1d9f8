/* Key-value, section and line-oriented configuration files. Every rewrite goes
 * through a temporary file "<path>.XXXXXX" in the same directory that is
 * flushed, synced, given the old file's owner and mode and renamed over it. */
#ifndef SDK_CONF_H
#define SDK_CONF_H

#include <stdio.h>
#include <sys/types.h>

#include <sdk/strhash.h>
#include <sdk/strlist.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SLIB_KIVOINFO_PATH "/etc/kivoinfo.conf"
#define SLIB_KIVOINFO_DEFAULTS_PATH "/etc.defaults/kivoinfo.conf"
#define SLIB_KEY_VALUE_FORMAT "%s=%s\n"
#define SLIB_KEY_QUOTED_VALUE_FORMAT "%s=\"%s\"\n"
#define SLIB_SECTION_ENTRY_FORMAT "\t%s=\"%s\"\n"

/* SLIBFileGetKeyValue flags */
enum { SLIB_KEY_LAST = 0x1 };

/* Key-value files. */
int SLIBFileGetKeyValue(const char *path, const char *key, char *buf, int size, int flags);
int SLIBFileGetKeys(const char *path, SLIBSTRLIST *wanted, SLIBSTRHASH **out, const char *separator);
int SLIBFileSetKeyValue(const char *path, const char *key, const char *value, const char *format);
int SLIBFileSetKeys(const char *path, SLIBSTRHASH *set, SLIBSTRHASH *remove, const char *format);
int SLIBFileRemoveKey(const char *path, const char *key);
int SLIBFileCheckKeyValue(const char *path, const char *key, const char *expected, int absent_result);
/* Sets a key of /etc/kivoinfo.conf under "lock_kivoinfo". 0 or -1. */
int KIVOINFOSetKeyValue(const char *key, const char *value);

/* Section files. */
int SLIBFileGetSection(const char *path, const char *section, SLIBSTRHASH **out);
int ErrSLIBFileAddSection(const char *path, const char *section, SLIBSTRHASH *entries, const char *format);
int ErrSLIBFileSetSection(const char *path, const char *section, const char *new_name, SLIBSTRHASH *entries,
                          const char *format);
int SLIBFileModifySection(const char *path, const char *section, const char *new_name, SLIBSTRHASH *entries,
                          int flags, const char *format);
int SLIBFileEnumSection(const char *path, SLIBSTRLIST **out);
int SLIBFileIsSectionLine(const char *line, int length);
int SLIBFileMatchSection(const char *line, int length, const char *section);

/* Line-oriented files: match flags. */
enum {
    SLIB_LINE_LAST = 0x1,
    SLIB_LINE_PREFIX = 0x2,
    SLIB_LINE_SUFFIX = 0x4,
    SLIB_LINE_AFTER = 0x200,
    SLIB_LINE_NOCASE = 0x400,
};

int SLIBFileLineMatch(const char *line, const char *pattern, int flags);
/* 1 when the line's key (trimmed text before its first "=") equals key. */
int SLIBFileLineKeyMatch(const char *line, const char *key);
int SLIBFileGetLine(const char *path, const char *pattern, char *buf, int size, int flags);
int SLIBFileSetLine(const char *path, const char *pattern, const char *text, int flags);
int SLIBFileAddLine(const char *path, const char *pattern, const char *text, int flags);
int SLIBFileReplaceSubStr(const char *path, const char *old_text, const char *new_text);

/* The durable rewrite every writer of a text file shares: transform copies
 * in (NULL when the file is new) to out, a temporary "<path>.XXXXXX" in the
 * same directory, and returns 0 to replace the file, SLIB_REWRITE_KEEP to
 * leave it as it is, or -1 (with its code set). The temporary file is then
 * flushed, synced, given the old file's owner and mode and renamed over the
 * path. A missing file is created with create_mode and the caller's ids when
 * create_mode is not 0, else refused (0x0900), as is a directory.
 * Result: 1 replaced, 0 kept, -1 failed (0x0900, 0x2700, 0x0A00 reading,
 * 0x0B00 writing, 0x2800 rename); on failure the file is untouched and no
 * temporary file stays behind. */
enum { SLIB_REWRITE_KEEP = 1 };
typedef int (*SLIBFileRewriteFn)(FILE *in, FILE *out, void *context);
int SLIBFileRewrite(const char *path, SLIBFileRewriteFn transform, void *context, mode_t create_mode);

#ifdef __cplusplus
}
#endif

#endif
