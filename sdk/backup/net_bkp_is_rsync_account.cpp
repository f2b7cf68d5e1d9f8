/*
 * Returns 1 when the name is root, admin or rsync in any letter case, and 0 otherwise, including
 * for NULL.
 */
#include <strings.h>

#include <initializer_list>

#include <sdk/backup.h>

extern "C" int KIVONetBkpIsRsyncAccount(const char *name)
{
    if (name == nullptr)
        return 0;
    for (const char *account : {"root", "admin", "rsync"}) {
        if (strcasecmp(name, account) == 0)
            return 1;
    }
    return 0;
}
