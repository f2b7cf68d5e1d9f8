/* Scheduled jobs in the system table /etc/crontab, run by the cron daemon as
 * root. A job is known by its command: its line is the table entry whose
 * command is that text, alone or followed by arguments. After every change the
 * cron daemon is told to reload. */
#ifndef SDK_CRON_H
#define SDK_CRON_H

#ifdef __cplusplus
extern "C" {
#endif

#define KIVO_CRONTAB_PATH "/etc/crontab"
#define KIVO_CROND_PID_FILE "/var/run/crond.pid"

enum {
    KIVO_SCHEDULE_COMMAND_SIZE = 1024,
    /* Every day of the week (bit d is day d, Sunday 0 to Saturday 6). */
    KIVO_SCHEDULE_EVERY_DAY = 0x7f
};

typedef struct KIVOSCHEDULE {
    int weekdays;
    int first_hour;
    /* 0: once a day at the first hour. */
    int hour_interval;
    int last_hour;
    int minute;
    /* Filled by KIVOScheduleGet. */
    int runs_per_day;
    char command[KIVO_SCHEDULE_COMMAND_SIZE];
} KIVOSCHEDULE;

/* 1 found and read (the command receives the first word of the job's
 * command), 0 no such job (0x2000), -1 on error. */
int KIVOScheduleGet(const char *command, KIVOSCHEDULE *schedule);
/* Adds or replaces the line of the schedule's command. 0 or -1. */
int KIVOScheduleSet(const KIVOSCHEDULE *schedule);
/* Removes the line of the command (none is no error). 0 or -1. */
int KIVOScheduleRemove(const char *command);
/* With a line: replaces the line of the job whose command is key, or appends
 * the line; without: removes that job's line. Then the cron daemon reloads.
 * 0 or -1. */
int KIVOCrontabUpdate(const char *key, const char *line);

#ifdef __cplusplus
}
#endif

#endif
