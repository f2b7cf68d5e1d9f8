/*
 * Passes a printf-style message at the given priority to the system log.
 */
#include <cstdarg>

#include <sdk/error.h>

extern "C" void SLIBLog(int priority, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsyslog(priority, format, args);
    va_end(args);
}
