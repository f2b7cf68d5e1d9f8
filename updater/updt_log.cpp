/*
 * Writes one line of local time stamp, tab and message to UPDT_LOG_FILE through SLIBErrorLogSet; a
 * null message writes nothing.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "updater.h"

extern "C" void UPDTLog(const char *message)
{
    if (message == nullptr) {
        return;
    }
    char stamp[24] = "";
    const time_t now = time(nullptr);
    struct tm local {};
    // If the local time cannot be had, the stamp stays empty and the line starts with the tab.
    if (localtime_r(&now, &local) != nullptr) {
        strftime(stamp, sizeof(stamp), "%Y/%m/%d %H:%M:%S", &local);
    }
    try {
        std::string line = stamp;
        line += '\t';
        line += message;
        SLIBErrorLogSet(UPDT_LOG_FILE, line.c_str());
    } catch (const std::bad_alloc &) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
    }
}
