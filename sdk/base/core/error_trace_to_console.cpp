/*
 * Writes the captured trace to the console when the console opens, and to the system log in either
 * case. The frames are symbolised only once.
 */
#include <cstdio>

#include <sdk/internal/toolkit.h>

#include "error_state.h"

extern "C" void SLIBErrorTraceToConsole(void)
{
    slib::File console(fopen("/dev/console", "w"));
    if (console)
        slib::for_each_trace_line([&](const char *line) { fprintf(console.get(), "%s\n", line); });
    slib::for_each_trace_line([](const char *line) { SLIBLog(LOG_ERR, "%s\n", line); });
}
