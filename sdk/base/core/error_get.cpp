/*
 * Reports the last recorded error code, which is 0 before any error is set.
 */
#include "error_state.h"

extern "C" int SLIBErrorGet(void) { return slib::error_state().code; }
