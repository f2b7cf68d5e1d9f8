/*
 * Returns 1 only for the exact, case-sensitive names satashare and satabackup; null gives 0.
 */
#include <cstring>

#include <sdk/share.h>

extern "C" int KIVOShareIsSata(const char *name)
{
    return name != nullptr && (std::strcmp(name, "satashare") == 0 || std::strcmp(name, "satabackup") == 0) ? 1 : 0;
}
