/*
 * Opens a store with the library's default file mode.
 */
#include <sdk/db.h>

extern "C" KIVOBDB *KIVOBDbOpen(const char *path, int open_flags, int allow_duplicates)
{
    return KIVOBDbOpenMode(path, open_flags, allow_duplicates, KIVO_BDB_DEFAULT_MODE);
}
