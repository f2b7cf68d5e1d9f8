/* The appliance's circular event logs (system, connection, backup, ...) and their settings
 * file /etc/kivolog.conf. */
#ifndef SDK_EVENTLOG_H
#define SDK_EVENTLOG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Appends one event record to the log of class; 0 when written, -1 otherwise. */
int KIVOLogSet(int logClass, int severity, unsigned int eventCode, const char *text1, const char *text2,
               const char *text3, const char *text4);
/* Writes the default settings file; 0 or -1 (0x0900 when it cannot be created). */
int KIVOLogSetLogConf(void);
/* Shrinks the class's default log file to at most size bytes; 0, or -1. */
int KIVOLogChangeSize(int size, int logClass);
/* One write(); a failure is logged. */
int KIVOLogWriteByte(int fd, const void *buf, int count);

#ifdef __cplusplus
}
#endif

#endif
