/*
 * Deletes the file at path, returning unlink's result, or -1 for a null path.
 */
#include <unistd.h>

#include <sdk/lock.h>

extern "C" int SLIBFileRemove(const char *path)
{
    return path == nullptr ? -1 : unlink(path);
}
