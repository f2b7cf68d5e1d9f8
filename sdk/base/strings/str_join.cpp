/*
 * Joins the non-null items, with a separator between each pair, into a malloc'd buffer that is
 * grown when needed.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sdk/error.h>
#include <sdk/strutil.h>

extern "C" int SLIBStrJoin(const char *const *items, int count, const char *separator, char **buffer,
                           int *buffer_size)
{
    if (!items || !buffer || !buffer_size || !separator || count < 1 || (*buffer && *buffer_size < 1)) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters!!");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t separator_length = strlen(separator);
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        // Each item is counted with a separator after it; the first byte of the last separator
        // later holds the NUL.
        if (items[i])
            total += strlen(items[i]) + separator_length;
    }
    if (total == 0) {
        SLIB_LOG_AT(LOG_ERR, "The input array is empty!!");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // The text and its NUL: total bytes, or one more when the separator is empty.
    const size_t needed = separator_length > 0 ? total : total + 1;
    if (needed > INT32_MAX) {
        SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The buffer is grown when it is null or too small, and SLIBMemRealloc frees the old buffer on
    // failure, leaving *buffer null. buffer_size then records the bytes needed, even when the
    // existing buffer is larger.
    if (!*buffer || *buffer_size < static_cast<int>(needed)) {
        *buffer = static_cast<char *>(SLIBMemRealloc(*buffer, static_cast<int>(needed)));
        if (!*buffer) {
            SLIB_LOG_AT(LOG_ERR, "Out of memory!!");
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    *buffer_size = static_cast<int>(needed);
    char *end = *buffer;
    memset(end, 0, needed);
    for (int i = 0; i < count; ++i) {
        if (!items[i])
            continue;
        const size_t length = strlen(items[i]);
        memcpy(end, items[i], length);
        memcpy(end + length, separator, separator_length);
        end += length + separator_length;
    }
    // Cuts off the trailing separator: "ab" and "c" joined with ", " fill 7 bytes with "ab, c, ",
    // and the NUL lands at byte 5.
    end[-static_cast<ptrdiff_t>(separator_length)] = '\0';
    return 0;
}
