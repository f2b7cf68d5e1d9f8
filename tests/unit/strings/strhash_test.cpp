/*
 * Tests the string hash, which lives in one heap block: a 20-byte header, an array of 8-byte slots
 * and a text area, with each slot holding the offsets of its key and value texts. The helpers keep
 * the block in a unique_ptr but pass it to the library through release and reset, because setting
 * a value may rebuild the block at a new address. The tests cover how a key picks its slot, where
 * texts are placed and reused, growth of the slots and the text area, and deleted slots during
 * probing. They also cover key enumeration and writing the entries to a stream as key=value lines.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/strhash.h>

namespace {

// Lets a Hash free its block with the library's own free function.
struct FreeHash {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
using Hash = std::unique_ptr<SLIBSTRHASH, FreeHash>;

struct FreeList {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using List = std::unique_ptr<SLIBSTRLIST, FreeList>;

// Ownership is released for the call and taken back afterwards, since the call may store a rebuilt
// block's new address through the pointer and the unique_ptr would otherwise keep a stale one; the
// result is the slot index, or -1.
int set(Hash &hash, const char *key, const char *value)
{
    SLIBSTRHASH *raw = hash.release();
    const int slot = SLIBSzHashSetValue(&raw, key, value);
    hash.reset(raw);
    return slot;
}

std::string key_of(int i)
{
    return "k" + std::to_string(i);
}

// Offset of the first text byte, counted from the start of the block: 20 header bytes plus 8 per
// slot, which is 268 for 31 slots.
uint32_t area_start(const SLIBSTRHASH *hash)
{
    return 20 + 8 * hash->slots;
}

// Writes the hash with SLIBSzHashToFile into memory.
struct Written {
    int result = 0;
    std::string text;
};
// open_memstream fills data and size only when the stream is flushed, so the text is copied after
// fclose and the buffer is then released with free.
Written write_hash(const SLIBSTRHASH *hash, const char *section, const char *format)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&data, &size);
    Written written;
    written.result = SLIBSzHashToFile(fp, section, hash, format);
    fclose(fp);
    written.text.assign(data, size);
    free(data);
    return written;
}

TEST(SzHashAlloc, ThirtyOneSlotsAndAZeroedBlock)
{
    // For every request the table gets 31 slots and an area of at least 512 bytes: requests of 10
    // and 0 give 512, and 2000 stays 2000.
    for (int requested : {10, 0, 512, 2000}) {
        Hash hash(SLIBSzHashAlloc(requested));
        ASSERT_TRUE(hash);
        const uint32_t area = requested < 512 ? 512 : static_cast<uint32_t>(requested);
        EXPECT_EQ(hash->slots, 31u);
        EXPECT_EQ(hash->area, area);
        EXPECT_EQ(hash->free, area);
        EXPECT_EQ(hash->used, 0u);
        EXPECT_EQ(hash->next, area_start(hash.get()));
        for (uint32_t i = 0; i < hash->slots; ++i) {
            EXPECT_EQ(hash->slot[i].key, 0u);
            EXPECT_EQ(hash->slot[i].value, 0u);
        }
    }
    // Pins the header and slot sizes that area_start and the golden layout rely on.
    static_assert(sizeof(SLIBSTRHASH) == 20 && sizeof(SLIBSTRHASHSLOT) == 8, "the appliance's layout");
}

TEST(SzHashAllocator, RefusesATableWithoutSlots)
{
    // A slot count of zero or below, or a negative area, is refused with ERR_BAD_PARAMETER; an
    // area of 0 with 7 slots is accepted.
    for (auto [slots, area] : {std::pair{0, 512}, std::pair{-3, 512}, std::pair{31, -1}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzHashAllocator(slots, area), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    Hash hash(SLIBSzHashAllocator(7, 0));
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->slots, 7u);
}

TEST(SzHashSetValue, KeysGoToTheSumOfTheirLittleEndianWords)
{
    struct Case {
        const char *key;
        int slot;
    };
    // The slot is the 32-bit sum of the key's little-endian 4-byte words, modulo the slot count:
    // "a" is 0x61 = 97 and 97 mod 31 = 4, while "#" is 35, which also gives 4; eight 0xFF bytes
    // sum to 0xFFFFFFFE after wrapping, and that is 2 mod 31.
    const Case cases[] = {
        {"", 0}, {"a", 4}, {"#", 4}, {"abcd", 13}, {"abcde", 21}, {"key", 10}, {"hostname", 1},
        {"\xff\xff\xff\xff\xff\xff\xff\xff", 2}, // the 32-bit sum wraps
    };
    for (const Case &c : cases) {
        Hash hash(SLIBSzHashAlloc(0));
        EXPECT_EQ(set(hash, c.key, "v"), c.slot) << c.key;
        EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), c.key), "v");
    }
}

TEST(SzHashSetValue, KeyAndValueFollowEachOtherInTheArea)
{
    Hash hash(SLIBSzHashAlloc(0));
    const int slot = set(hash, "key", "value");
    const uint32_t start = area_start(hash.get());
    // "key" plus its NUL takes the 4 bytes at the area start and "value" plus NUL takes the next
    // 6, so next advances by 10 and free drops by 10.
    EXPECT_EQ(hash->slot[slot].key, start);
    EXPECT_EQ(hash->slot[slot].value, start + 4);
    EXPECT_EQ(hash->next, start + 10);
    EXPECT_EQ(hash->free, 512u - 10);
    EXPECT_EQ(hash->used, 1u);
}

TEST(SzHashSetValue, ShorterValueReusesItsBytesLongerTakesNewOnes)
{
    Hash hash(SLIBSzHashAlloc(0));
    const int slot = set(hash, "key", "value");
    const uint32_t value_at = hash->slot[slot].value;
    const uint32_t free_before = hash->free;
    // "v2" plus NUL fits in the 6 bytes of "value", so it is written in place and free does not
    // change.
    EXPECT_EQ(set(hash, "key", "v2"), slot);
    EXPECT_EQ(hash->slot[slot].value, value_at);
    EXPECT_EQ(hash->free, free_before);
    // "a longer value" plus NUL needs 15 bytes, so a new copy goes at the end of the used text and
    // free drops by 15; the old 6 bytes are not given back.
    EXPECT_EQ(set(hash, "key", "a longer value"), slot);
    EXPECT_EQ(hash->slot[slot].value, hash->next - 15);
    EXPECT_EQ(hash->free, free_before - 15);
    EXPECT_EQ(hash->used, 1u);
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), "key"), "a longer value");
}

TEST(SzHashSetValue, RebuildsWithMoreSlotsWhenLessThanAQuarterIsFree)
{
    Hash hash(SLIBSzHashAlloc(0));
    // After 23 keys, 8 of the 31 slots are free, and the fill check runs before each new key is
    // stored.
    for (int i = 0; i < 23; ++i)
        set(hash, key_of(i).c_str(), "v");
    const SLIBSTRHASH *before = hash.get();
    set(hash, key_of(23).c_str(), "v");
    EXPECT_EQ(hash.get(), before) << "8 of 31 free is a quarter or more: no rebuild";
    EXPECT_EQ(hash->slots, 31u);

    set(hash, key_of(24).c_str(), "v");
    // The rebuild keeps the 512-byte area and carries over all 25 keys.
    EXPECT_EQ(hash->slots, 119u) << "7 of 31 free is below a quarter";
    EXPECT_EQ(hash->area, 512u);
    EXPECT_EQ(hash->used, 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), key_of(i).c_str()), "v") << i;

    // With 119 slots a quarter is 29.75, so free slots fall to 29 only after the 90th key, key 89;
    // the next set then rebuilds the table to 471 slots.
    for (int i = 25; i < 90; ++i)
        set(hash, key_of(i).c_str(), "v");
    EXPECT_EQ(hash->slots, 119u);
    set(hash, key_of(90).c_str(), "v");
    EXPECT_EQ(hash->slots, 471u);
}

TEST(SzHashSetValue, GrowsTheAreaWhenTheTextDoesNotFit)
{
    Hash hash(SLIBSzHashAllocator(31, 16));
    set(hash, "a", "bcdefgh"); // 10 bytes, 6 left
    set(hash, "b", "c");       // 4 bytes, 2 left
    EXPECT_EQ(hash->free, 2u);
    EXPECT_EQ(hash->area, 16u);
    set(hash, "c", "d"); // 4 more: area 16 + 29 free slots x (16 / 2) + 4
    EXPECT_EQ(hash->area, 16u + 29 * 8 + 4);
    EXPECT_EQ(hash->slots, 31u);
    // 10 + 4 + 4 bytes of text are in use, so the rest of the grown area is free.
    EXPECT_EQ(hash->free, hash->area - 18);
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), "a"), "bcdefgh");
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), "c"), "d");

    // An empty hash averages over the wanted bytes.
    Hash empty(SLIBSzHashAllocator(31, 0));
    set(empty, "key", "value");
    EXPECT_EQ(empty->area, 0u + 31 * 10 + 10);
}

TEST(SzHashSetValue, OneSlotTablesGrowToo)
{
    // A one-slot table is full after its first key, yet every later set must still succeed and add
    // slots.
    Hash hash(SLIBSzHashAllocator(1, 64));
    for (int i = 0; i < 10; ++i)
        ASSERT_GE(set(hash, key_of(i).c_str(), "v"), 0);
    EXPECT_GT(hash->slots, 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), key_of(i).c_str()), "v");
}

TEST(SzHashSetValue, TextsOfTheHashItselfSurviveARebuild)
{
    Hash hash(SLIBSzHashAllocator(31, 20));
    set(hash, "source", "a value read from the hash");
    for (int i = 0; i < 40; ++i) {
        const std::string key = key_of(i);
        // The value passed in points into the hash's own block, and with an area of 20 bytes the
        // 40 sets grow that block; each copy must still arrive whole.
        ASSERT_GE(set(hash, key.c_str(), SzSLIBSzHashGetValue(hash.get(), "source")), 0);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), key_of(i).c_str()), "a value read from the hash");
}

TEST(SzHashRemoveKey, ADeletedSlotDoesNotEndAProbe)
{
    // "a" and "#" both hash to slot 4.
    Hash hash(SLIBSzHashAlloc(0));
    EXPECT_EQ(set(hash, "a", "first"), 4);
    EXPECT_EQ(set(hash, "#", "second"), 5);
    // Removal clears the key offset but leaves the value offset non-zero, which marks the slot as
    // deleted rather than never used.
    EXPECT_STREQ(SzSLIBSzHashRemoveKey(hash.get(), "a"), "first");
    EXPECT_EQ(hash->used, 1u);
    EXPECT_EQ(hash->slot[4].key, 0u);
    EXPECT_NE(hash->slot[4].value, 0u);

    // The lookup for "#" starts at slot 4 and must step past the deleted slot to reach slot 5.
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), "#"), "second");
    EXPECT_EQ(set(hash, "#", "third"), 5) << "the key is found beyond the deleted slot";
    EXPECT_EQ(hash->used, 1u);
    EXPECT_EQ(set(hash, "a", "again"), 4) << "a new key takes the first deleted slot";
    EXPECT_EQ(hash->used, 2u);
    EXPECT_EQ(SzSLIBSzHashGetValue(hash.get(), "missing"), nullptr);
    EXPECT_EQ(SzSLIBSzHashRemoveKey(hash.get(), "missing"), nullptr);
}

TEST(SzHash, NullArgumentsSetNoCode)
{
    // A null table, key or value, or a null block behind the pointer, gives -1 or null; the error
    // code and the table are left untouched.
    Hash hash(SLIBSzHashAlloc(0));
    SLIBSTRHASH *raw = hash.get();
    SLIBSTRHASH *none = nullptr;
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBSzHashSetValue(nullptr, "k", "v"), -1);
    EXPECT_EQ(SLIBSzHashSetValue(&none, "k", "v"), -1);
    EXPECT_EQ(SLIBSzHashSetValue(&raw, nullptr, "v"), -1);
    EXPECT_EQ(SLIBSzHashSetValue(&raw, "k", nullptr), -1);
    EXPECT_EQ(SzSLIBSzHashGetValue(nullptr, "k"), nullptr);
    EXPECT_EQ(SzSLIBSzHashGetValue(raw, nullptr), nullptr);
    EXPECT_EQ(SzSLIBSzHashRemoveKey(nullptr, "k"), nullptr);
    EXPECT_EQ(SzSLIBSzHashRemoveKey(raw, nullptr), nullptr);
    EXPECT_EQ(SLIBErrorGet(), 0);
    EXPECT_EQ(hash->used, 0u);
}

TEST(SzHash, BehavesAsAMapUnderManyOperations)
{
    // The fixed seed makes the run repeatable. With 300 keys and sets two times in three, keys are
    // often replaced and removed, and each value is one letter repeated 0 to 39 times.
    std::mt19937 random(12345);
    Hash hash(SLIBSzHashAlloc(0));
    std::map<std::string, std::string> expected;
    for (int step = 0; step < 5000; ++step) {
        const std::string key = "key" + std::to_string(random() % 300);
        switch (random() % 3) {
        case 0:
        case 1: {
            const std::string value(random() % 40, static_cast<char>('a' + random() % 26));
            ASSERT_GE(set(hash, key.c_str(), value.c_str()), 0);
            expected[key] = value;
            break;
        }
        default: {
            const char *removed = SzSLIBSzHashRemoveKey(hash.get(), key.c_str());
            // A removal must return a text exactly when the map still held that key.
            EXPECT_EQ(removed != nullptr, expected.erase(key) == 1) << key;
        }
        }
    }
    EXPECT_EQ(hash->used, expected.size());
    for (const auto &[key, value] : expected)
        EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), key.c_str()), value.c_str());
}

TEST(SzHashEnumKey, PushesKeysInSlotOrder)
{
    Hash hash(SLIBSzHashAlloc(0));
    set(hash, "abcde", "1"); // slot 21
    set(hash, "a", "2");     // slot 4
    set(hash, "key", "3");   // slot 10
    List list(PslSLIBSzListAlloc(0));
    SLIBSTRLIST *raw = list.release();
    // Keys are pushed in slot order, 4, 10 and then 21, not in the order they were set, and the
    // count is returned.
    EXPECT_EQ(SLIBSzHashEnumKey(hash.get(), &raw), 3);
    list.reset(raw);
    ASSERT_EQ(list->count, 3u);
    EXPECT_STREQ(SLIBSzListGet(list.get(), 0), "a");
    EXPECT_STREQ(SLIBSzListGet(list.get(), 1), "key");
    EXPECT_STREQ(SLIBSzListGet(list.get(), 2), "abcde");

    // With a null list the call only counts the keys; a null table gives -1.
    EXPECT_EQ(SLIBSzHashEnumKey(hash.get(), nullptr), 3);
    Hash empty(SLIBSzHashAlloc(0));
    EXPECT_EQ(SLIBSzHashEnumKey(empty.get(), nullptr), 0);
    EXPECT_EQ(SLIBSzHashEnumKey(nullptr, nullptr), -1);
}

TEST(SzHashClear, EmptiesAndLeavesDeletedSlots)
{
    Hash hash(SLIBSzHashAlloc(0));
    set(hash, "a", "1");
    set(hash, "#", "2");
    EXPECT_EQ(SLIBSzHashClear(hash.get()), hash.get());
    EXPECT_EQ(hash->used, 0u);
    EXPECT_EQ(hash->free, hash->area);
    EXPECT_EQ(hash->next, area_start(hash.get()));
    // Clearing turns used slots into deleted ones: slot 4 keeps a non-zero value offset.
    EXPECT_EQ(hash->slot[4].key, 0u);
    EXPECT_NE(hash->slot[4].value, 0u);
    EXPECT_EQ(SzSLIBSzHashGetValue(hash.get(), "#"), nullptr);
    // "#" now lands in slot 4, the first deleted slot on its probe.
    EXPECT_EQ(set(hash, "#", "3"), 4);
    EXPECT_STREQ(SzSLIBSzHashGetValue(hash.get(), "#"), "3");
}

TEST(SzHashToFile, SectionThenOneLinePerEntryInSlotOrder)
{
    Hash hash(SLIBSzHashAlloc(0));
    set(hash, "key", "value");
    set(hash, "a", "1");
    // Entries are written in slot order, "a" (slot 4) before "key" (slot 10), after an optional
    // [section] line. A null format gives key=value lines, and %% in a custom format prints a
    // single percent sign.
    EXPECT_EQ(write_hash(hash.get(), "global", nullptr).text, "[global]\na=1\nkey=value\n");
    EXPECT_EQ(write_hash(hash.get(), nullptr, nullptr).text, "a=1\nkey=value\n");
    EXPECT_EQ(write_hash(hash.get(), nullptr, "%s = \"%s\" 100%%\n").text,
              "a = \"1\" 100%\nkey = \"value\" 100%\n");
    Hash empty(SLIBSzHashAlloc(0));
    // A table with no entries still writes its section line.
    EXPECT_EQ(write_hash(empty.get(), "s", nullptr).text, "[s]\n");
}

TEST(SzHashToFile, FormatsThatAreNotAKeyValueLineAreRefused)
{
    Hash hash(SLIBSzHashAlloc(0));
    set(hash, "key", "value");
    // A refused format writes nothing at all, not even the section line, and sets
    // ERR_BAD_PARAMETER.
    for (const char *format : {"%s=%s", "%s %s\n", "=%s%s\n", "%s=\n%s", "%s=%d\n", "%d%s=%s\n",
                               "%s=%s%n\n", "%s=%s\n%s", "%s=%s\n%"}) {
        SLIBErrorSetCode(0);
        const Written written = write_hash(hash.get(), "global", format);
        EXPECT_EQ(written.result, -1) << format;
        EXPECT_EQ(written.text, "") << format;
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << format;
    }
}

TEST(SzHashToFile, AFailedWriteIsReported)
{
    Hash hash(SLIBSzHashAlloc(0));
    set(hash, "key", "value");
    char buffer[64] = "";
    // A stream opened only for reading makes the write fail, which must show as -1 with
    // ERR_WRITE_FAILED.
    FILE *read_only = fmemopen(buffer, sizeof buffer, "r");
    ASSERT_NE(read_only, nullptr);
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBSzHashToFile(read_only, nullptr, hash.get(), nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_WRITE_FAILED);
    fclose(read_only);
    // A null stream is refused as well.
    EXPECT_EQ(SLIBSzHashToFile(nullptr, nullptr, hash.get(), nullptr), -1);
}

} // namespace
