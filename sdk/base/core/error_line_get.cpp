/*
 * Reports the source line of the last error; it is 0 when only a code was set.
 */
#include "error_state.h"

extern "C" int SLIBErrorLineGet(void) { return slib::error_state().line; }
