/*
 * Records a code without a location, clearing file and line, and recaptures the trace.
 */
#include "error_state.h"

extern "C" void SLIBErrorSetCode(int code)
{
    slib::ErrorState &state = slib::error_state();
    state.file = nullptr;
    state.line = 0;
    state.code = code;
    SLIBErrorTraceCapture();
}
