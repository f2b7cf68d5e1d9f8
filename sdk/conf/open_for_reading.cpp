/*
 * Opens a file for reading with close-on-exec, recording an open error on failure.
 */
#include "conf_internal.h"

namespace slib::conf {

File open_for_reading(const char *path)
{
    File in(std::fopen(path, "re"));
    if (!in)
        SLIB_ERR(ERR_OPEN_FAILED);
    return in;
}

} // namespace slib::conf
