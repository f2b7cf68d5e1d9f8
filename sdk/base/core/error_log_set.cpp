/*
 * Appends text and a newline to the file at path, creating the file if needed, then flushes, syncs
 * and closes it. Any write or close failure sets ERR_WRITE_FAILED.
 */
#include <cstdio>
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>

extern "C" int SLIBErrorLogSet(const char *path, const char *text)
{
    if (path == nullptr || text == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    slib::File file(fopen(path, "a+"));
    if (!file) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    if (fputs(text, file.get()) == EOF || fputc('\n', file.get()) == EOF || fflush(file.get()) == EOF) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    fsync(fileno(file.get()));
    // release hands the stream to fclose, so its close error is seen.
    if (fclose(file.release()) == EOF) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 0;
}
