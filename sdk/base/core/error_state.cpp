/*
 * Holds the single ErrorState of the process, created on first use.
 */
#include "error_state.h"

namespace slib {

ErrorState &error_state()
{
    static ErrorState state;
    return state;
}

}  // namespace slib
