#include <sys/mman.h>
#include <sys/stat.h>

#include "autoblock_internal.h"

namespace slib::autoblock {

namespace {

bool needs_met(const AUTOBLOCK_MMAP_CONTEXT &ctx, int out, const uint32_t *key)
{
    switch (ctx.op) {
    case AUTOBLOCK_OP_CALLBACK:
        return ctx.fn != nullptr;
    case AUTOBLOCK_OP_COPY_BUT:
    case AUTOBLOCK_OP_COPY_BUT_LIST:
        return key != nullptr && out >= 0;
    case AUTOBLOCK_OP_ZERO:
        // Zeroing in place needs a writable mapping.
        return key != nullptr && (ctx.prot & PROT_WRITE) != 0;
    case AUTOBLOCK_OP_FIND:
        return key != nullptr;
    default:
        return false;
    }
}

// A size that is not a whole number of records is a damaged list, and one larger than the
// file would map pages beyond its end.
bool size_fits(const AUTOBLOCK_MMAP_CONTEXT &ctx, int fd)
{
    struct stat st {};
    return ctx.size % KIVO_AUTOBLOCK_RECORD_SIZE == 0 && fstat(fd, &st) == 0 && st.st_size >= ctx.size;
}

int bad_parameters()
{
    SLIB_LOG_AT(LOG_ERR, "Bad parameters");
    SLIB_ERR(ERR_BAD_PARAMETER);
    return -1;
}

} // namespace

int process_open_list(int fd, const AUTOBLOCK_MMAP_CONTEXT &ctx, int out, const uint32_t *key)
{
    if (!needs_met(ctx, out, key) || !size_fits(ctx, fd))
        return bad_parameters();
    return SLIB_NO_THROW(-1, [&] {
        std::string kept;
        const int walked = walk_records(fd, ctx, &kept, key);
        return walked < 0 || write_all(out, kept) != 0 ? -1 : walked;
    });
}

} // namespace slib::autoblock
