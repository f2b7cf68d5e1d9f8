/*
 * Returns a null device path for every name.
 */
#include "flash.h"

extern "C" const char *SzUPDTGetDeviceByName(const char *)
{
    return nullptr;
}
