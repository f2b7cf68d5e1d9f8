/*
 * Fills a KIVOTIMEDATE with the local time, using tm_year plus 1900 and tm_mon plus 1; returns -1
 * with an error set when now is null or the clock or conversion fails.
 */
#include <ctime>

#include "mail_internal.h"

extern "C" int KIVOTimeDateGet(KIVOTIMEDATE *now)
{
    if (now == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const time_t seconds = std::time(nullptr);
    struct tm local {};
    if (seconds == static_cast<time_t>(-1) || localtime_r(&seconds, &local) == nullptr) {
        SLIB_ERR(ERR_QUERY_FAILED);
        return -1;
    }
    *now = KIVOTIMEDATE{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
    return 0;
}
