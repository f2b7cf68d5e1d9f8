#include <strings.h>

#include <initializer_list>

#include <sdk/error.h>
#include <sdk/share.h>

// Returns 1 for a reserved section name (global, home or printers, in any letter case), 0 for any
// other name, and -1 for null. These are the type values set_one expects.
extern "C" int KIVOShareSectionTypeGet(const char *name)
{
    if (name == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *reserved : {"global", "home", "printers"}) {
        if (strcasecmp(name, reserved) == 0)
            return 1;
    }
    return 0;
}
