/*
 * Reads a process ID as the first number in a text file. Gives -1 when the path is null or the
 * file cannot be opened, and 0 when no number within int range is found.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/proc.h>

extern "C" int SLIBProcPidFileRead(const char *path)
{
    if (path == nullptr)
        return -1;
    slib::File file(std::fopen(path, "re"));
    if (!file)
        return -1;
    char text[32] = {};
    // Skips leading whitespace and takes up to 31 sign and digit characters. From "12-3" it takes
    // the whole run, and strtol then stops at the "-" and yields 12.
    if (std::fscanf(file.get(), " %31[-+0-9]", text) != 1)
        return 0;
    /* strtol rather than "%d", so an overlong number cannot overflow. */
    errno = 0;
    char *end = nullptr;
    long pid = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || pid > INT_MAX || pid < INT_MIN)
        return 0;
    return static_cast<int>(pid);
}
