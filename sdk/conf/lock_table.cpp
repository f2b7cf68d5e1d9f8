/*
 * Holds the process-wide lock table and releases its entries. The entries live for the whole
 * process and start unheld.
 */
#include <sys/file.h>

#include "lock_table.h"

namespace slib::lock {

namespace {

// Each entry starts with no stream, no holds and no operation.
#define SLIB_LOCK_ENTRY(bit, name) {nullptr, "/tmp/lock/" name, bit, 0, 0}

// Multi-lock requests take entries in this order, so every process acquires a given set in the
// same sequence.
Entry entries[] = {
    SLIB_LOCK_ENTRY(0x800, "lock_kivoinfo"),   SLIB_LOCK_ENTRY(0x10, "lock_pw"),
    SLIB_LOCK_ENTRY(0x20, "lock_gr"),          SLIB_LOCK_ENTRY(0x80, "lock_rc"),
    SLIB_LOCK_ENTRY(0x100, "lock_host"),       SLIB_LOCK_ENTRY(0x40, "lock_smb"),
    SLIB_LOCK_ENTRY(0x200, "lock_exports"),    SLIB_LOCK_ENTRY(0x400, "lock_nw"),
    SLIB_LOCK_ENTRY(0x1000, "lock_apple"),     SLIB_LOCK_ENTRY(0x2000, "lock_snmp"),
    SLIB_LOCK_ENTRY(0x4000, "lock_win"),       SLIB_LOCK_ENTRY(0x8000, "lock_tapebkp"),
    SLIB_LOCK_ENTRY(0x10000, "lock_connect"),  SLIB_LOCK_ENTRY(0x20000, "lock_usbidmap"),
    SLIB_LOCK_ENTRY(0x40000, "lock_duseruid"), SLIB_LOCK_ENTRY(0x80000, "lock_dusergid"),
    SLIB_LOCK_ENTRY(0x100000, "lock_fstab"),   SLIB_LOCK_ENTRY(0x200000, "lock_hotswap"),
};

} // namespace

std::span<Entry> table() noexcept
{
    return entries;
}

bool release(Entry &entry, bool &unlock_failed) noexcept
{
    // The close is tried even when the unlock failed, and the entry is reset either way, so it
    // never keeps a stale stream.
    unlock_failed = flock(fileno(entry.stream), LOCK_UN) != 0;
    bool closed = std::fclose(entry.stream) == 0;
    entry.stream = nullptr;
    entry.holds = 0;
    entry.operation = 0;
    return closed && !unlock_failed;
}

} // namespace slib::lock
