#include <execinfo.h>

#include "error_state.h"

extern "C" void SLIBErrorTraceCapture(void)
{
    SLIBErrorTraceFree();
    slib::ErrorState &state = slib::error_state();
    state.frame_count = backtrace(state.frames, SLIB_ERROR_TRACE_MAX);
    // May be NULL when out of memory; the printers then print nothing.
    state.trace_text = backtrace_symbols(state.frames, state.frame_count);
}
