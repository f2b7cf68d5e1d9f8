// BRANCH-ONLY STUB: lets the updater link on the auto-block branch before the event logs are
// merged. Drop this file when merging the real event-log area.
#include <sdk/eventlog.h>

extern "C" int KIVOLogSet(int, int, unsigned int, const char *, const char *, const char *, const char *)
{
    return 0;
}
