// Process-wide error state shared by the error functions.
#pragma once

#include <execinfo.h>

#include <sdk/error.h>

namespace slib {

struct ErrorState {
    int code = 0;
    const char *file = nullptr;
    int line = 0;
    void *frames[SLIB_ERROR_TRACE_MAX] = {};
    int frame_count = 0;
    // One malloc'ed block from backtrace_symbols, made when the trace is first printed: symbols
    // cost a look-up per frame, and most errors are handled without their trace ever shown.
    char **trace_text = nullptr;
    bool symbolised = false;
};

ErrorState &error_state();

// Calls fn for each line of the captured trace; nothing when there is none.
template <typename Fn>
void for_each_trace_line(Fn fn)
{
    ErrorState &state = error_state();
    if (!state.symbolised && state.frame_count > 0) {
        state.trace_text = backtrace_symbols(state.frames, state.frame_count);
        state.symbolised = true;
    }
    if (state.trace_text == nullptr)
        return;
    for (int i = 0; i < state.frame_count; ++i)
        fn(state.trace_text[i]);
}

}  // namespace slib
