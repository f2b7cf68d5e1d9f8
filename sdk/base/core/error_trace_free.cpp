#include <cstdlib>

#include "error_state.h"

extern "C" void SLIBErrorTraceFree(void)
{
    slib::ErrorState &state = slib::error_state();
    free(state.trace_text);
    state.trace_text = nullptr;
    // Forgotten: nothing is printed until the next capture.
    state.symbolised = true;
}
