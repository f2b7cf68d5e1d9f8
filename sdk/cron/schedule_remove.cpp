/*
 * Removes a command's first crontab line by calling KIVOCrontabUpdate with no replacement line.
 */
#include <sdk/cron.h>
#include <sdk/error.h>

extern "C" int KIVOScheduleRemove(const char *command)
{
    if (KIVOCrontabUpdate(command, nullptr) != 0) {
        SLIB_LOG_FN(LOG_ERR, "fail to remove schedule to /etc/crontab");
        return -1;
    }
    return 0;
}
