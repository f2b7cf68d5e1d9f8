/*
 * Empties the file at path, creating it if needed, and syncs it to disk; a NULL path is ignored.
 */
#include <cstdio>
#include <unistd.h>

#include <sdk/error.h>

extern "C" int SLIBFileTruncateSync(const char *path)
{
    if (path == nullptr)
        return 0;
    FILE *file = fopen(path, "w");
    if (file == nullptr)
        return 0;
    fflush(file);
    fsync(fileno(file));
    fclose(file);
    return 0;
}
