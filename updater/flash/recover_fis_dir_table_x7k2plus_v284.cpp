/*
 * Rewrites the FIS directory partition with the six-entry table built into this file. The
 * partition is unlocked, erased, opened and written with the encoded table, and it is locked again
 * whatever the outcome. Each entry is laid out as a FIS_DIR_ENTRY in little-endian order with
 * mem_base equal to flash_base, and every other byte is zero.
 */
#include <fcntl.h>

#include <array>
#include <cstring>

#include <sdk/mtd.h>

#include "flash/flash.h"
#include "run/run.h"

namespace {

// The helpers log under the public function's name.
constexpr const char *kName = "RecoverFISDirTable_X7K2Plus_V284";

// Each name must fit the entry's name field, because encode_directory copies strlen bytes with no
// bound.
struct BuiltInEntry {
    const char *name;
    uint32_t flash_base;
    uint32_t size;
    uint32_t data_length;
};

/* The directory that build 284 of this model should have left. */
constexpr BuiltInEntry kDirectory[] = {
    {"RedBoot", 0xFFF00000, 0x00040000, 0x0003A448},
    {"zImage", 0xFFE00000, 0x000D0000, 0x000C5EDA},
    {"rd.gz", 0xFFF40000, 0x000B0000, 0x000AEE2C},
    {"vendor", 0xFFED0000, 0x00010000, 0x00010000},
    {"RedBoot Config", 0xFFEE0000, 0x00010000, 0x00010000},
    {"FIS Directory", 0xFFFF0000, 0x00010000, 0x00000600},
};
constexpr size_t kEntries = sizeof kDirectory / sizeof kDirectory[0];

void put_u32(uint8_t *at, uint32_t value)
{
    // Lowest byte first: 0x00010000 becomes the bytes 00 00 01 00.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

/* The six records, little-endian, zero everywhere else (mem_base = flash_base). */
std::array<uint8_t, kEntries * sizeof(FIS_DIR_ENTRY)> encode_directory()
{
    // Zero-initialised, so every name ends in NUL and every field not set below stays 0.
    std::array<uint8_t, kEntries * sizeof(FIS_DIR_ENTRY)> bytes{};
    for (size_t i = 0; i < kEntries; ++i) {
        uint8_t *record = bytes.data() + i * sizeof(FIS_DIR_ENTRY);
        const BuiltInEntry &entry = kDirectory[i];
        memcpy(record, entry.name, strlen(entry.name));
        put_u32(record + offsetof(FIS_DIR_ENTRY, flash_base), entry.flash_base);
        put_u32(record + offsetof(FIS_DIR_ENTRY, mem_base), entry.flash_base);
        put_u32(record + offsetof(FIS_DIR_ENTRY, size), entry.size);
        put_u32(record + offsetof(FIS_DIR_ENTRY, data_length), entry.data_length);
    }
    return bytes;
}

int rewrite_directory(const char *device)
{
    // The steps run in order: unlock, erase, open, write. The first failure returns -1 and skips
    // the rest.
    if (KIVOMTDUnlockPartition(device) != 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "KIVOMTDUnlockPartition(%s) fail", device);
        return -1;
    }
    if (KIVOMTDErasePartition(device) != 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "KIVOMTDErasePartition(%s) fail", device);
        return -1;
    }
    const slib::Fd out(open(device, O_WRONLY | O_CLOEXEC));
    if (out.get() < 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "open(%s) fail", device);
        SLIBErrorSetCode(ERR_OPEN_FAILED);
        return -1;
    }
    const auto directory = encode_directory();
    // write_to_flash keeps writing until the whole table is out or a write fails.
    if (!flash::write_to_flash(out.get(), directory.data(), directory.size())) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "write(%s) fail", device);
        SLIBErrorSetCode(ERR_READ_FAILED);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int RecoverFISDirTable_X7K2Plus_V284(void)
{
    const int result = rewrite_directory(gszDevMtdPartition);
    // Runs after both success and failure, so an early return inside rewrite_directory still
    // leaves the partition locked.
    KIVOMTDLockPartition(gszDevMtdPartition);
    return result;
}
