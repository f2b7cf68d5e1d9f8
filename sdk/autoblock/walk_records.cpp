/*
 * Walks the fixed-size records of an autoblock list in mmap windows. Records before ctx.start and
 * records that are not current are skipped. The context's operation is applied to every other
 * record: a callback, copying all but one address or a list of addresses into kept, zeroing a
 * matching record in place, or finding one. result_of turns the walk's outcome into the
 * operation's result.
 */
#include <sys/mman.h>

#include <algorithm>

#include "autoblock_internal.h"

namespace slib::autoblock {

namespace {

// Windows are mapped at multiples of this size, so it must stay a multiple of the page size for
// mmap offsets, and of the record size so that no record straddles two windows. For a size of
// 100000 bytes, the windows are 65536 and 34464 bytes.
constexpr int64_t kWindow = 65536; /* 8192 records */

bool key_listed(const uint32_t *keys, uint32_t address)
{
    // The key list ends at a 0 entry. Address 0 never needs matching, because record_current
    // already skips such records.
    for (; *keys != 0; ++keys) {
        if (*keys == address)
            return true;
    }
    return false;
}

/* What one current record does: 0 go on, 1 stop with result 1, 2 the key was seen. */
int apply(const AUTOBLOCK_MMAP_CONTEXT &ctx, unsigned char *bytes, const Record &record, std::string *kept,
          const uint32_t *key)
{
    switch (ctx.op) {
    case AUTOBLOCK_OP_CALLBACK:
        return ctx.fn(record.blockedAt, record.address) == 1 ? 1 : 0;
    case AUTOBLOCK_OP_COPY_BUT:
        if (record.address == *key)
            return 2;
        kept->append(reinterpret_cast<const char *>(bytes), KIVO_AUTOBLOCK_RECORD_SIZE);
        return 0;
    case AUTOBLOCK_OP_COPY_BUT_LIST:
        if (!key_listed(key, record.address))
            kept->append(reinterpret_cast<const char *>(bytes), KIVO_AUTOBLOCK_RECORD_SIZE);
        return 0;
    case AUTOBLOCK_OP_ZERO:
        if (record.address == *key)
            std::fill(bytes, bytes + KIVO_AUTOBLOCK_RECORD_SIZE, 0);
        return 0;
    default: /* AUTOBLOCK_OP_FIND */
        return record.address == *key ? 1 : 0;
    }
}

int result_of(int op, bool stopped, bool keySeen)
{
    switch (op) {
    case AUTOBLOCK_OP_CALLBACK:
    case AUTOBLOCK_OP_FIND:
        return stopped ? 1 : 0;
    case AUTOBLOCK_OP_COPY_BUT:
        // COPY_BUT returns 1 when the key was never seen among current records, and 0 when its
        // record was left out of kept.
        return keySeen ? 0 : 1;
    default:
        return 0;
    }
}

} // namespace

int walk_records(int fd, const AUTOBLOCK_MMAP_CONTEXT &ctx, std::string *kept, const uint32_t *key)
{
    const int64_t size = ctx.size;
    const int64_t expire = ctx.expireSeconds;
    bool stopped = false;
    bool keySeen = false;
    for (int64_t offset = 0; offset < size && !stopped; offset += kWindow) {
        const size_t length = static_cast<size_t>(std::min(kWindow, size - offset));
        // MAP_SHARED is forced and MAP_PRIVATE cleared so that a zeroed record reaches the file.
        // PROT_READ is always added for decoding.
        void *map = mmap(nullptr, length, ctx.prot | PROT_READ, (ctx.mapFlags & ~MAP_PRIVATE) | MAP_SHARED, fd,
                         static_cast<off_t>(offset));
        if (map == MAP_FAILED) {
            SLIB_LOG_AT(LOG_ERR, "mmap() failed!! errno=[%d/%m]", errno);
            SLIB_ERR(ERR_MMAP_FAILED);
            return -1;
        }
        auto *window = static_cast<unsigned char *>(map);
        for (size_t at = 0; at + KIVO_AUTOBLOCK_RECORD_SIZE <= length && !stopped; at += KIVO_AUTOBLOCK_RECORD_SIZE) {
            const Record record = decode_record(window + at);
            // ctx.start is a byte offset in the file. Windows before it are still mapped, and
            // their records are skipped one by one.
            if (offset + static_cast<int64_t>(at) < ctx.start || !record_current(record, ctx.now, expire))
                continue;
            const int seen = apply(ctx, window + at, record, kept, key);
            // Only 1 stops the walk. keySeen, once set, stays set.
            stopped = seen == 1;
            keySeen = keySeen || seen == 2;
        }
        munmap(map, length);
    }
    return result_of(ctx.op, stopped, keySeen);
}

} // namespace slib::autoblock
