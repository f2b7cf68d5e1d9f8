/*
 * Opens and locks the list named in ctx, lets process_open_list walk it with ctx's operation and
 * write the kept records to out, then unlocks and closes it whatever the result.
 */
#include "autoblock_internal.h"

extern "C" int AutoBlockIMmapProcess(const AUTOBLOCK_MMAP_CONTEXT *ctx, int out, const uint32_t *key)
{
    if (ctx == nullptr || ctx->size < 1 || ctx->path == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "Bad parameters");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    const int fd = KIVOAutoBlockFileOpen(ctx->path, ctx->openFlags, ctx->lockOp);
    if (fd < 0)
        return -1;
    const int result = slib::autoblock::process_open_list(fd, *ctx, out, key);
    KIVOAutoBlockFileClose(fd);
    return result;
}
