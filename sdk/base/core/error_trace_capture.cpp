#include <execinfo.h>

#include "error_state.h"

extern "C" void SLIBErrorTraceCapture(void)
{
    SLIBErrorTraceFree();
    slib::ErrorState &state = slib::error_state();
    state.frame_count = backtrace(state.frames, SLIB_ERROR_TRACE_MAX);
    // Turned into text (which may fail when out of memory; the printers then print nothing)
    // only when printed.
    state.symbolised = false;
}
