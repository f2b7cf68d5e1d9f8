/*
 * Reads the first line of a text file into a buffer of length bytes, without its newline, and
 * returns 0. On failure it returns -1 with ERR_BAD_PARAMETER, ERR_OPEN_FAILED or ERR_READ_FAILED.
 */
#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/raid.h>

#include <cstdio>
#include <cstring>

extern "C" int KIVORaidFileReadLine(const char *file, char *buffer, int length)
{
    if (!file || !buffer || length <= 0) {
        SLIB_LOG_AT(LOG_DEBUG, "parameter error");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    slib::File in(std::fopen(file, "r"));
    if (!in) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to fopen %s, errno=%m", file);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // fgets keeps at most length - 1 characters, so a longer line is cut there; an empty file
    // fails here.
    if (!std::fgets(buffer, length, in.get())) {
        SLIB_LOG_AT(LOG_DEBUG, "Failed to fgets %s, errno=%m", file);
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    // strcspn finds the newline or the end, so a line without a newline is left as it is.
    buffer[std::strcspn(buffer, "\n")] = '\0';
    return 0;
}
