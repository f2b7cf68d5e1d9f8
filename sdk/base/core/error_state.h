// Process-wide error state shared by the error functions.
#pragma once

#include <sdk/error.h>

namespace slib {

struct ErrorState {
    int code = 0;
    const char *file = nullptr;
    int line = 0;
    void *frames[SLIB_ERROR_TRACE_MAX] = {};
    int frame_count = 0;
    char **trace_text = nullptr;  // one malloc'ed block from backtrace_symbols
};

ErrorState &error_state();

// Calls fn for each line of the captured trace; nothing when there is none.
template <typename Fn>
void for_each_trace_line(Fn fn)
{
    const ErrorState &state = error_state();
    if (state.trace_text == nullptr)
        return;
    for (int i = 0; i < state.frame_count; ++i)
        fn(state.trace_text[i]);
}

}  // namespace slib
