/*
 * Writes one line to UPDT_LOG_FILE made of a local time stamp, a tab and the message; a null
 * message writes nothing.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

extern "C" void UPDTLog(const char *message)
{
    if (message == nullptr) {
        return;
    }
    char stamp[24] = "";
    const time_t now = time(nullptr);
    struct tm local {};
    // If the local time cannot be had, the stamp stays empty and the line begins with the tab.
    if (localtime_r(&now, &local) != nullptr) {
        strftime(stamp, sizeof(stamp), "%Y/%m/%d %H:%M:%S", &local);
    }
    SLIB_NO_THROW(0, [&] {
        std::string line = stamp;
        line += '\t';
        line += message;
        return SLIBErrorLogSet(UPDT_LOG_FILE, line.c_str());
    });
}
