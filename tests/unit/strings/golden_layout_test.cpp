// The string list's packed form and the string hash's block are the appliance's 32-bit
// layouts: written here, they match the golden bytes every build shares, and read back from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sdk/strhash.h>
#include <sdk/strlist.h>

#include "golden.h"

using storalis::test::matches_golden;
using storalis::test::read_golden;

namespace {

// Texts whose order and bytes differ between signed and unsigned char.
const char *const kItems[] = {"vol1", "Ärger", "", "zeta", "\xC3\xA9t\xC3\xA9"};

SLIBSTRLIST *sample_list()
{
    SLIBSTRLIST *list = PslSLIBSzListAlloc(512);
    for (const char *item : kItems)
        SLIBSzListPush(&list, item);
    SLIBSzListSortItems(list, SLIB_LIST_SORT_CASE);
    return list;
}

} // namespace

TEST(GoldenLayout, PackedStringListMatchesGoldenBytes)
{
    SLIBSTRLIST *list = sample_list();
    ASSERT_NE(list, nullptr);
    void *packed = KIVOListDBPack(list, static_cast<int>(list->size));
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(matches_golden("strlist.packed", std::string(static_cast<char *>(packed), list->size)));
    std::free(packed);
    SLIBSzListFree(list);
}

TEST(GoldenLayout, PackedStringListReadsBackFromGoldenBytes)
{
    const std::string golden = read_golden("strlist.packed");
    SLIBSTRLIST *list = KIVOListDBUnpack(golden.data(), static_cast<int>(golden.size()));
    ASSERT_NE(list, nullptr);
    // Byte order (strcmp): "" < "vol1" < "zeta" < "Ärger" < "été".
    const char *const sorted[] = {"", "vol1", "zeta", "\xC3\x84rger", "\xC3\xA9t\xC3\xA9"};
    ASSERT_EQ(list->count, std::size(sorted));
    for (size_t i = 0; i < std::size(sorted); ++i)
        EXPECT_STREQ(SLIBSzListGet(list, static_cast<int>(i)), sorted[i]) << i;
    SLIBSzListFree(list);
}

TEST(GoldenLayout, StringHashBlockMatchesGoldenBytes)
{
    SLIBSTRHASH *hash = SLIBSzHashAllocator(7, 512);
    ASSERT_NE(hash, nullptr);
    ASSERT_GE(SLIBSzHashSetValue(&hash, "unique", "kivo_x7k2_junior"), 0);
    ASSERT_GE(SLIBSzHashSetValue(&hash, "Ärger", "\xFF\x80"), 0);
    ASSERT_GE(SLIBSzHashSetValue(&hash, "eth0_mtu", "1500"), 0);
    SzSLIBSzHashRemoveKey(hash, "eth0_mtu");
    const size_t bytes = SLIB_HASH_HEADER_SIZE + hash->slots * SLIB_HASH_SLOT_SIZE + hash->area;
    EXPECT_TRUE(matches_golden("strhash.block", std::string(reinterpret_cast<char *>(hash), bytes)));
    SLIBSzHashFree(hash);
}

TEST(GoldenLayout, StringHashReadsBackFromGoldenBytes)
{
    const std::string golden = read_golden("strhash.block");
    ASSERT_GE(golden.size(), size_t(SLIB_HASH_HEADER_SIZE));
    // The block as a heap block of its own, as the library keeps it.
    auto *hash = static_cast<SLIBSTRHASH *>(std::malloc(golden.size()));
    ASSERT_NE(hash, nullptr);
    std::memcpy(hash, golden.data(), golden.size());
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash, "unique"), "kivo_x7k2_junior");
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash, "Ärger"), "\xFF\x80");
    EXPECT_EQ(SzSLIBSzHashGetValue(hash, "eth0_mtu"), nullptr);
    EXPECT_GE(SLIBSzHashSetValue(&hash, "eth0_mtu", "9000"), 0);
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash, "eth0_mtu"), "9000");
    SLIBSzHashFree(hash);
}
