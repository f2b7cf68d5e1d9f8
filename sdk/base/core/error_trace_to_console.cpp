#include <cstdio>
#include <memory>

#include "error_state.h"

extern "C" void SLIBErrorTraceToConsole(void)
{
    std::unique_ptr<FILE, int (*)(FILE *)> console(fopen("/dev/console", "w"), fclose);
    if (console)
        slib::for_each_trace_line([&](const char *line) { fprintf(console.get(), "%s\n", line); });
    slib::for_each_trace_line([](const char *line) { SLIBLog(LOG_ERR, "%s\n", line); });
}
