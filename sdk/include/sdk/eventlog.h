/* The appliance's circular event logs (system, connection, backup, ...) and their settings
 * file /etc/kivolog.conf.
 *
 * A log file is a 16-byte header (magic "KIVO", a reserved word, the offset of the oldest
 * record, the offset at which the next record goes) and a record area that wraps: a two-byte
 * zero length after the last record before the wrap sends a reader back to offset 16. Every
 * field is little-endian and fixed-width. A record is 24 bytes of fields (its length, severity,
 * time, the program and user name lengths, the event code, the four text lengths) followed by
 * the program name, user name and the four texts, without NULs.
 *
 * The user name of an event is the environment's USERNAME, else the name of the real user id,
 * looked up through the user database in a program that links it (internal/event_user_name.h),
 * else through the C library. */
#ifndef SDK_EVENTLOG_H
#define SDK_EVENTLOG_H

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_LOG_CONF_PATH "/etc/kivolog.conf"
#define KIVO_LOG_MAGIC "KIVO"

enum {
    KIVO_LOG_HEADER_SIZE = 16,
    KIVO_LOG_RECORD_HEAD_SIZE = 24,
    KIVO_LOG_RECORD_MAX = 65535,
};

/* Appends one event record to the log of class; 0 when written, -1 otherwise. */
int KIVOLogSet(int logClass, int severity, unsigned int eventCode, const char *text1, const char *text2,
               const char *text3, const char *text4);
/* Writes the default settings file; 0 or -1 (0x0900 when it cannot be created). */
int KIVOLogSetLogConf(void);
/* Shrinks the class's default log file to at most size bytes, keeping the newest records
 * that fit; 0 (also when the file does not exist), or -1. */
int KIVOLogChangeSize(int size, int logClass);
/* One write(); a failure is logged. */
int KIVOLogWriteByte(int fd, const void *buf, int count);

/* One text of a record read back: a NUL-terminated copy and the length it has in the file. */
typedef struct {
    const char *text;
    unsigned short length;
} KIVOLOGTEXT;

/* One record read back; the texts are valid during the callback only. */
typedef struct {
    unsigned int offset; /* where the record lies in the file */
    unsigned short length;
    unsigned short severity;
    unsigned int time; /* seconds since the epoch */
    unsigned int eventCode;
    KIVOLOGTEXT program;
    KIVOLOGTEXT user;
    KIVOLOGTEXT text[4];
} KIVOLOGRECORD;

/* Non-zero stops the walk. */
typedef int (*KIVOLogEnumFn)(const KIVOLOGRECORD *record, void *context);

/* Calls fn for every live record of the log file at path, oldest first (an empty file has
 * none). Returns the number of records passed to fn, or -1: 0x0900 the file cannot be opened, 0x0A00 read error, 0x4000 not
 * a log or a record chain that does not hold (the records before the break have been passed). */
int KIVOLogEnum(const char *path, KIVOLogEnumFn fn, void *context);

#ifdef __cplusplus
}
#endif

#endif
