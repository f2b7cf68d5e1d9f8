/* Library error state: every failing library function returns -1 (or NULL)
 * and leaves a code of the form 0xNN00 with its source name and line. */
#ifndef SDK_ERROR_H
#define SDK_ERROR_H

#include <syslog.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ERR_BUFFER_TOO_SMALL = 0x0100,
    ERR_OUT_OF_MEMORY = 0x0200,
    ERR_PERMISSION_DENIED = 0x0300,
    ERR_LOCK_TIMEOUT = 0x0400,
    ERR_LOCK_RELEASE = 0x0500,
    ERR_NO_DEVICE = 0x0600,
    ERR_FILE_NOT_FOUND = 0x0700,
    ERR_OPEN_FAILED = 0x0900,
    ERR_READ_FAILED = 0x0A00,
    ERR_WRITE_FAILED = 0x0B00,
    ERR_LOCK_DIR = 0x0C00,
    ERR_BAD_PARAMETER = 0x0D00,
    ERR_BAD_IP_ADDRESS = 0x1000,
    ERR_SHARE_NAME_REJECTED = 0x1200,
    ERR_SHARE_EXISTS = 0x1300,
    ERR_SHARE_MISSING = 0x1400,
    ERR_GROUP_MALFORMED = 0x1600,
    ERR_GROUP_EXISTS = 0x1700,
    ERR_GROUP_MISSING = 0x1800,
    ERR_NO_FREE_GID = 0x1900,
    ERR_USER_MALFORMED = 0x1A00,
    ERR_USER_EXISTS = 0x1C00,
    ERR_USER_MISSING = 0x1D00,
    ERR_NO_FREE_UID = 0x1F00,
    ERR_NOT_FOUND = 0x2000,
    ERR_SHARE_SECTION_TYPE = 0x2200,
    ERR_STAT_FAILED = 0x2700,
    ERR_RENAME_FAILED = 0x2800,
    ERR_NO_SPACE = 0x2900,
    ERR_EXEC_FAILED = 0x2A00,
    ERR_TEMP_REMOVE_FAILED = 0x3900,
    ERR_MMAP_FAILED = 0x3D00,
    ERR_MALFORMED = 0x4000,
    ERR_IO = 0x6C00,
    ERR_SYSTEM = 0x8000,
    ERR_QUERY_FAILED = 0x8100,
    ERR_READ_ONLY_FS = 0x8400,
    ERR_ENUM_FAILED = 0x9800,
    ERR_INVALID_PATH = 0x9900,
    ERR_INTERRUPTED = 0xAA00,
    ERR_STORE_UNUSABLE = 0xB100,
    ERR_STORE_READ = 0xB200,
    ERR_STORE_WRITE = 0xB300,
    ERR_STORE_DELETE = 0xB400,
    ERR_END_OF_DATA = 0xB500,
    ERR_SHARE_FILE_TYPE = 0xB600,
    ERR_GROUP_DELETE = 0xB700,
    ERR_USER_DELETE = 0xB800,
    ERR_BOND_MEMBER = 0xBB00,
    ERR_BOND_FAILED = 0xBC00,
    ERR_BOND_FULL = 0xBD00,
    ERR_MD_PATH = 0xBE00,
};

enum { SLIB_ERROR_TRACE_MAX = 64 };

void SLIBErrorSet(int code, const char *file, int line);
void SLIBErrorSetCode(int code);
int SLIBErrorGet(void);
const char *SLIBErrorFileGet(void);
int SLIBErrorLineGet(void);
void SLIBErrorTraceCapture(void);
void SLIBErrorTraceFree(void);
void SLIBErrorTracePrint(void);
void SLIBErrorTraceToConsole(void);
int SLIBFileTruncateSync(const char *path);
int SLIBErrorLogSet(const char *path, const char *text);

/* The one way the library and the programs write system-log lines. Every
 * text is the documented one; callers add the "%s:%d" or "%s(%d): " prefix
 * through the macros below so the source name and line are always right. */
void SLIBLog(int priority, const char *format, ...) __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif

/* Source name without directory, as the messages and the error state print it. */
#define SLIB_SOURCE __FILE_NAME__

/* Set the error code with this source file's name and line. */
#define SLIB_ERR(code) SLIBErrorSet((code), SLIB_SOURCE, __LINE__)

/* syslog(LOG_ERR, "%s:%d <text>", source, line, ...) */
#define SLIB_LOG_AT(priority, fmt, ...) \
    SLIBLog((priority), "%s:%d " fmt, SLIB_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
/* syslog(LOG_ERR, "%s(%d): <text>", function, line, ...) */
#define SLIB_LOG_FN(priority, fmt, ...) SLIB_LOG_AS(__func__, (priority), fmt __VA_OPT__(, ) __VA_ARGS__)
/* The same under a name the file gives once: a helper logging for the public function it
 * serves, or the name the messages of a program's driver carry. */
#define SLIB_LOG_AS(name, priority, fmt, ...) \
    SLIBLog((priority), "%s(%d): " fmt, (name), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

#endif
