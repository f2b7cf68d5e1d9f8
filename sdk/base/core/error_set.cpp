/*
 * Records a code with its source location and replaces the previous trace with a new capture.
 */
#include "error_state.h"

extern "C" void SLIBErrorSet(int code, const char *file, int line)
{
    slib::ErrorState &state = slib::error_state();
    state.file = file;
    state.line = line;
    state.code = code;
    SLIBErrorTraceCapture();
}
