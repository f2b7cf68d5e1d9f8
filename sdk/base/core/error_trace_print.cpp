/*
 * Prints each line of the captured trace to standard output, symbolising the frames first if
 * needed.
 */
#include <cstdio>

#include "error_state.h"

extern "C" void SLIBErrorTracePrint(void)
{
    slib::for_each_trace_line([](const char *line) { puts(line); });
}
