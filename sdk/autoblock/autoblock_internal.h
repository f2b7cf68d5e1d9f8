/* Helpers the auto-block and FTP list functions share. */
#ifndef SDK_AUTOBLOCK_INTERNAL_H
#define SDK_AUTOBLOCK_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include <sdk/autoblock.h>
#include <sdk/internal/toolkit.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

namespace slib::autoblock {

/* A string list or hash that the library may grow: functions take &p. Freed at scope end. */
struct OwnedList {
    SLIBSTRLIST *p = nullptr;
    explicit OwnedList(int size) : p(PslSLIBSzListAlloc(size)) {}
    ~OwnedList() { SLIBSzListFree(p); }
    OwnedList(const OwnedList &) = delete;
    OwnedList &operator=(const OwnedList &) = delete;
};
struct OwnedHash {
    SLIBSTRHASH *p = nullptr;
    explicit OwnedHash(int size) : p(SLIBSzHashAlloc(size)) {}
    ~OwnedHash() { SLIBSzHashFree(p); }
    OwnedHash(const OwnedHash &) = delete;
    OwnedHash &operator=(const OwnedHash &) = delete;
};


struct Record {
    uint32_t blockedAt;
    uint32_t address; /* network byte order, as in struct in_addr */
};

SLIB_HIDDEN Record decode_record(const unsigned char *bytes);
SLIB_HIDDEN void encode_record(const Record &record, unsigned char *bytes);
/* In use and not expired at now. */
SLIB_HIDDEN bool record_current(const Record &record, int64_t now, int64_t expireSeconds);

/* Applies ctx->op to the current records of the locked descriptor fd, whose size the caller
 * checked; the copy operations append the records they keep to kept. The operation's result,
 * or -1 (0x3D00). */
SLIB_HIDDEN int walk_records(int fd, const AUTOBLOCK_MMAP_CONTEXT &ctx, std::string *kept, const uint32_t *key);
/* Checks what ctx->op needs and that ctx->size is a whole number of records within the
 * file, walks the locked list fd and writes the records kept to out. The operation's result,
 * or -1 (0x0D00 bad parameters or a damaged list, 0x3D00, 0x0B00). */
SLIB_HIDDEN int process_open_list(int fd, const AUTOBLOCK_MMAP_CONTEXT &ctx, int out, const uint32_t *key);
/* Writes all of data to fd: 0, or -1 with 0x0B00. */
SLIB_HIDDEN int write_all(int fd, std::string_view data);

/* Writes the system event of a new block and, when the policy says so, mails it. */
SLIB_HIDDEN void announce_block(const char *address, time_t now, const KIVOAUTOBLOCKCONF &policy);

/* The blocked address of an /etc/hosts.deny line: its trimmed second ":"-separated field;
 * false for comments and lines without one. */
SLIB_HIDDEN bool hosts_deny_field(std::string_view line, std::string &field);

/* Rewrites the chroot list durably, keeping its non-comment names except those in drop
 * (any case), then appending the names of add that it does not hold (any case). A missing
 * file is created when add is not NULL. 0 or -1. */
SLIB_HIDDEN int rewrite_chroot_list(const SLIBSTRLIST *add, const SLIBSTRLIST *drop);
/* A line of the chroot list without its line feed, up to a NUL; false for comments. */
SLIB_HIDDEN bool chroot_name(std::string_view line, std::string_view &name);
/* Whether name, written as a line of the chroot list, reads back as itself: not empty, no
 * comment, no line break. */
SLIB_HIDDEN bool chroot_name_fits(std::string_view name);

} // namespace slib::autoblock

#endif
