#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "autoblock_internal.h"

using namespace slib::autoblock;

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr int kReopenTries = 100;
constexpr off_t kMaxListSize = 0x7ffffff8;

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The list locked against every other writer until it has been replaced. Writers replace
// the file by rename, so a lock won on a file that has just been replaced is given up and
// taken again on the new one. A missing list is created empty to carry the lock.
slib::Fd lock_list(struct stat &st)
{
    for (int attempt = 0; attempt < kReopenTries; ++attempt) {
        slib::Fd fd(KIVOAutoBlockFileOpen(KIVO_AUTOBLOCK_LIST_PATH, O_RDONLY | O_CREAT, LOCK_EX | LOCK_NB));
        if (!fd.valid())
            return fd;
        struct stat current {};
        if (fstat(fd.get(), &st) != 0 || stat(KIVO_AUTOBLOCK_LIST_PATH, &current) != 0) {
            SLIB_LOG_AT(LOG_ERR, "Fail to stat [%s], errno=[%d/%m]", KIVO_AUTOBLOCK_LIST_PATH, errno);
            SLIB_ERR(ERR_STAT_FAILED);
            return slib::Fd();
        }
        if (same_file(st, current))
            return fd;
    }
    SLIB_ERR(ERR_LOCK_TIMEOUT);
    return slib::Fd();
}

int expire_seconds(const KIVOAUTOBLOCKCONF &policy)
{
    const int64_t seconds = std::max<int64_t>(policy.expireDay, 0) * kDaySeconds;
    return static_cast<int>(std::min<int64_t>(seconds, 0x7fffffff));
}

// Copies the current records of the locked list but those of address into temp; 1 when
// address was not among them.
int copy_others(int list, off_t size, int temp, uint32_t address, time_t now, const KIVOAUTOBLOCKCONF &policy)
{
    if (size == 0)
        return 1;
    AUTOBLOCK_MMAP_CONTEXT ctx{};
    ctx.prot = PROT_READ;
    ctx.mapFlags = MAP_SHARED;
    ctx.op = AUTOBLOCK_OP_COPY_BUT;
    ctx.lockOp = LOCK_EX | LOCK_NB;
    ctx.openFlags = O_RDONLY;
    // A list too large for a record offset is as damaged as one cut inside a record.
    ctx.size = size > kMaxListSize ? 1 : static_cast<int>(size);
    ctx.now = static_cast<int>(now);
    ctx.expireSeconds = expire_seconds(policy);
    ctx.path = KIVO_AUTOBLOCK_LIST_PATH;
    const int result = process_open_list(list, ctx, temp, &address);
    if (result < 0)
        SLIB_LOG_AT(LOG_ERR, "AutoBlockIMmapProcess() failed, kivoerr=[0x%04X]", SLIBErrorGet());
    return result;
}

int append_and_sync(int temp, uint32_t address, time_t now)
{
    unsigned char bytes[KIVO_AUTOBLOCK_RECORD_SIZE];
    encode_record(Record{static_cast<uint32_t>(now), address}, bytes);
    if (write_all(temp, std::string_view(reinterpret_cast<const char *>(bytes), sizeof(bytes))) != 0)
        return -1;
    if (fchmod(temp, KIVO_AUTOBLOCK_LIST_MODE) != 0 || fsync(temp) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 0;
}

// The new list: 1 when the address is newly blocked, 0 when it was blocked already, -1.
int replace_list(uint32_t address, time_t now, const KIVOAUTOBLOCKCONF &policy)
{
    struct stat st {};
    const slib::Fd list = lock_list(st);
    if (!list.valid())
        return -1;
    slib::Fd temp(open(KIVO_AUTOBLOCK_TEMP_PATH, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       KIVO_AUTOBLOCK_LIST_MODE));
    if (!temp.valid()) {
        SLIB_LOG_AT(LOG_ERR, "Fail to open [%s], errno=[%d/%m]", KIVO_AUTOBLOCK_TEMP_PATH, errno);
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    const int absent = copy_others(list.get(), st.st_size, temp.get(), address, now, policy);
    int result = absent < 0 || append_and_sync(temp.get(), address, now) != 0 ? -1 : absent;
    if (result >= 0 && close(temp.release()) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        result = -1;
    }
    // Still under the lock: the next writer starts from this list.
    if (result >= 0 && rename(KIVO_AUTOBLOCK_TEMP_PATH, KIVO_AUTOBLOCK_LIST_PATH) != 0) {
        SLIB_ERR(ERR_RENAME_FAILED);
        result = -1;
    }
    if (result < 0)
        unlink(KIVO_AUTOBLOCK_TEMP_PATH);
    return result;
}

int add_address(const char *text)
{
    const time_t now = time(nullptr);
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1 || address.s_addr == 0) {
        SLIB_ERR(ERR_BAD_IP_ADDRESS);
        return -1;
    }
    KIVOAUTOBLOCKCONF policy{};
    if (KIVOAutoBlockConfGet(&policy) != 0) {
        SLIB_LOG_AT(LOG_ERR, "Fail to get original auto block configuration from /etc/kivoinfo.conf, kivoerr=[0x%04X]",
                    SLIBErrorGet());
        return -1;
    }
    const int added = replace_list(address.s_addr, now, policy);
    // Announced once the new list is in place, and only for an address not blocked before.
    if (added == 1)
        announce_block(text, now, policy);
    return added < 0 ? -1 : 0;
}

} // namespace

extern "C" int KIVOAutoBlockIPAdd(const char *address)
{
    if (address == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return add_address(address); });
}
