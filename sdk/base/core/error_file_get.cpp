/*
 * Reports the file of the last error; it is NULL when only a code was set.
 */
#include "error_state.h"

extern "C" const char *SLIBErrorFileGet(void) { return slib::error_state().file; }
