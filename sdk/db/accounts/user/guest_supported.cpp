/*
 * Reports whether guest access is supported, reading the defaults file once and caching the answer
 * for the process. It is 0 only when guestsupport reads exactly "no"; a missing file or key, or
 * any other value, means supported.
 */
#include <cstring>

#include <sdk/conf.h>
#include <sdk/user.h>

namespace {

int read_guest_support()
{
    char value[16] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_DEFAULTS_PATH, "guestsupport", value, sizeof value, 0) > 0 &&
        std::strcmp(value, "no") == 0)
        return 0;
    return 1;
}

} // namespace

extern "C" int KIVOGuestSupported(void)
{
    static const int supported = read_guest_support();
    return supported;
}
