// The FIS directory as flash holds it: records of 256 bytes up to the one that starts with 0xFF.
// Reading counts and copies exactly the records before it (a directory without its end record
// is refused), and partitions are found by their name, bounded by its 16-byte field and matched
// without ASCII case, as a plain scan finds them.
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include <sdk/mtd.h>

#include "flash/flash.h"
#include "fuzz_support.h"

namespace {

constexpr size_t record_size = sizeof(FIS_DIR_ENTRY);

// The records before the end record; false when there is none.
bool model_records(const std::string &flash, size_t &count)
{
    for (count = 0; (count + 1) * record_size <= flash.size(); ++count)
        if (static_cast<unsigned char>(flash[count * record_size]) == 0xFF)
            return true;
    return false;
}

std::string name_of(const FIS_DIR_ENTRY &entry) { return std::string(entry.name, strnlen(entry.name, sizeof entry.name)); }

// ASCII case folding: the C locale's.
bool same_ascii(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void check_lookup(const std::vector<FIS_DIR_ENTRY> &listing, const std::string &name)
{
    int expected = -1;
    for (size_t i = 0; i < listing.size() && expected < 0; ++i)
        if (same_ascii(name_of(listing[i]), name))
            expected = static_cast<int>(i);
    FUZZ_CHECK(GetIdxByName(name.c_str(), listing.data(), static_cast<int>(listing.size())) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const std::string wanted = in.text('\n');
    const std::string flash(in.rest());
    const std::string device = dir.put("mtd", flash);

    size_t count = 0;
    const bool complete = model_records(flash, count);
    int bytes = -1;
    const int counted = KIVOMTDGetPartitionInfo(device.c_str(), nullptr, 0, &bytes);
    FUZZ_CHECK(counted == (complete ? static_cast<int>(count) : -1));
    if (!complete)
        return 0;
    FUZZ_CHECK(bytes == static_cast<int>(count * record_size));
    if (count == 0)
        return 0;
    std::vector<FIS_DIR_ENTRY> listing(count + 1);
    FUZZ_CHECK(KIVOMTDGetPartitionInfo(device.c_str(), listing.data(), bytes, &bytes) == static_cast<int>(count));
    FUZZ_CHECK(memcmp(listing.data(), flash.data(), count * record_size) == 0);
    FUZZ_CHECK(KIVOMTDGetPartitionInfo(device.c_str(), listing.data(), bytes - 1, &bytes) == -1);
    listing.resize(count);

    UPDTLogPartitionListing(listing.data(), static_cast<int>(count));
    for (const char *name : {"FIS Directory", "zImage", "rd.gz", "vendor", "kivocfg", "RedBoot Config"})
        check_lookup(listing, name);
    check_lookup(listing, wanted);
    return 0;
}
