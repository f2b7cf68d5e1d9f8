/*
 * Tests the string list, which lives in one heap block. The block starts with a 24-byte header
 * holding the size, the count, free bytes, the sort mode, the start of the string area and the
 * offset of a shared empty byte. An array of 4-byte item offsets follows the header, and
 * NUL-terminated texts are packed downward from the end of the block. Placeholder items point at
 * the shared empty last byte; searches skip them and compaction drops them. Helpers pass the block
 * to the library through release and reset, since inserting, setting or merging may replace it
 * with a doubled copy, and expect_consistent checks the free-space and empty-byte rules after each
 * change. The later tests cover the packed record form and how unpacking refuses damaged blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/strlist.h>

namespace {

struct FreeList {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using List = std::unique_ptr<SLIBSTRLIST, FreeList>;

struct FreeBlock {
    // Packed blocks are released with free.
    void operator()(void *block) const { free(block); }
};
using Block = std::unique_ptr<void, FreeBlock>;

// Pushing through a unique_ptr: the block may move.
int push(List &list, const char *text)
{
    // The call may double the block and store the new address through the pointer, so ownership is
    // released around it.
    SLIBSTRLIST *raw = list.release();
    const int index = SLIBSzListPush(&raw, text);
    list.reset(raw);
    return index;
}

// The sort mode is set before the first push, so a sorted list places each item in order as it
// arrives; size goes to PslSLIBSzListAlloc unchanged.
List make_list(const std::vector<std::string> &items, int sort = SLIB_LIST_UNSORTED, int size = 512)
{
    List list(PslSLIBSzListAlloc(size));
    SLIBSzListSortItems(list.get(), sort);
    for (const std::string &item : items)
        push(list, item.c_str());
    return list;
}

// Reads each item through SLIBSzListGet, so placeholders show up as empty strings.
std::vector<std::string> items_of(const SLIBSTRLIST *list)
{
    std::vector<std::string> items;
    for (uint32_t i = 0; i < list->count; ++i)
        items.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
    return items;
}

// free = size - header - items - string area, always.
void expect_consistent(const SLIBSTRLIST *list)
{
    // free is the gap between the item array and the string area; a fresh 512-byte list has 512 -
    // 24 - 0 = 488.
    EXPECT_EQ(list->free, list->strings - SLIB_LIST_HEADER_SIZE - SLIB_LIST_ITEM_SIZE * list->count);
    EXPECT_EQ(list->empty, list->size - 1);
    EXPECT_EQ(reinterpret_cast<const char *>(list)[list->empty], '\0');
}

using Items = std::vector<std::string>;

TEST(SzListAlloc, SizeIsRaisedToTheMinimumAndTheListIsEmpty)
{
    struct Case {
        int requested;
        uint32_t size;
    };
    // Requests below 512, including 0 and negative ones, become 512, and larger sizes are kept; an
    // empty list has its string area starting at the end of the block.
    for (const Case c : {Case{10, 512}, Case{0, 512}, Case{-7, 512}, Case{512, 512}, Case{1000, 1000}}) {
        List list(PslSLIBSzListAlloc(c.requested));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->size, c.size);
        EXPECT_EQ(list->free, c.size - 24);
        EXPECT_EQ(list->count, 0u);
        EXPECT_EQ(list->sort, 0u);
        EXPECT_EQ(list->strings, c.size);
        EXPECT_EQ(list->empty, c.size - 1);
        expect_consistent(list.get());
    }
    static_assert(sizeof(SLIBSTRLIST) == 24, "the appliance's 24-byte header");
}

TEST(SzListInsert, FirstStringEndsAtTheLastByte)
{
    List list = make_list({"abc"});
    // "abc" plus NUL takes bytes 508 to 511, sharing its NUL with the empty byte, so free drops by
    // 4 text bytes and 4 item bytes to 480.
    EXPECT_EQ(list->strings, 512u - 4);
    EXPECT_EQ(list->items[0], 512u - 4);
    EXPECT_EQ(list->free, 488u - 4 - 4);
    expect_consistent(list.get());
}

TEST(SzListInsert, BeyondTheEndFillsPlaceholders)
{
    List list(PslSLIBSzListAlloc(10));
    SLIBSTRLIST *raw = list.release();
    EXPECT_EQ(SLIBSzListInsert(&raw, 5, "x"), 5);
    list.reset(raw);
    ASSERT_EQ(list->count, 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list->items[i], list->empty);
        EXPECT_STREQ(SLIBSzListGet(list.get(), static_cast<int>(i)), "");
    }
    EXPECT_STREQ(SLIBSzListGet(list.get(), 5), "x");
    // Each placeholder costs only its 4-byte item: 488 - 2 for "x" plus NUL - 6 items × 4.
    EXPECT_EQ(list->free, 488u - 2 - 6 * 4);
    expect_consistent(list.get());

    // Placeholders are skipped by searches and dropped by compaction.
    EXPECT_EQ(SLIBSzListFind(list.get(), ""), -1);
    SLIBSzListCompact(list.get());
    EXPECT_EQ(items_of(list.get()), Items{"x"});
    expect_consistent(list.get());
}

TEST(SzListInsert, InOrderAtFrontMiddleAndEnd)
{
    List list = make_list({"b", "d"});
    SLIBSTRLIST *raw = list.release();
    // An unsorted list inserts at the given index and shifts the later items; index 4 equals the
    // count there, so "e" is appended.
    EXPECT_EQ(SLIBSzListUnshift(&raw, "a"), 0);
    EXPECT_EQ(SLIBSzListInsert(&raw, 2, "c"), 2);
    EXPECT_EQ(SLIBSzListInsert(&raw, 4, "e"), 4);
    list.reset(raw);
    EXPECT_EQ(items_of(list.get()), (Items{"a", "b", "c", "d", "e"}));
    expect_consistent(list.get());
}

TEST(SzListInsert, DoublingKeepsOrderAndUpdatesTheCallersPointer)
{
    // Each "abcdefg" takes 8 string bytes and 4 item bytes: 40 of them fit in 488.
    List list(PslSLIBSzListAlloc(10));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(push(list, "abcdefg"), i);
    EXPECT_EQ(list->size, 512u);
    EXPECT_EQ(list->free, 8u);

    SLIBSTRLIST *raw = list.release();
    const SLIBSTRLIST *before = raw;
    // "first" needs 6 + 4 = 10 bytes but only 8 are free, so the block doubles to 1024 at a new
    // address: 1024 - 24 - 480 - 10 = 510 free.
    EXPECT_EQ(SLIBSzListInsert(&raw, 0, "first"), 0);
    list.reset(raw);
    EXPECT_NE(list.get(), before);
    EXPECT_EQ(list->size, 1024u);
    EXPECT_EQ(list->free, 1024u - 24 - 40 * 12 - 6 - 4);
    ASSERT_EQ(list->count, 41u);
    EXPECT_STREQ(SLIBSzListGet(list.get(), 0), "first");
    for (int i = 1; i <= 40; ++i)
        EXPECT_STREQ(SLIBSzListGet(list.get(), i), "abcdefg");
    expect_consistent(list.get());
}

TEST(SzListInsert, ATextOfTheListItselfSurvivesTheDoubling)
{
    List list = make_list({"some text of the list"});
    // Every pushed text points into the list's own block, which these pushes double, yet each copy
    // must still read back intact.
    for (int i = 0; i < 200; ++i)
        ASSERT_GE(push(list, SLIBSzListGet(list.get(), 0)), 0);
    EXPECT_GT(list->size, 512u);
    for (const std::string &item : items_of(list.get()))
        EXPECT_EQ(item, "some text of the list");
}

TEST(SzListInsert, BadArgumentsLeaveTheListAsItWas)
{
    List list = make_list({"a"});
    SLIBSTRLIST *raw = list.get();
    SLIBSTRLIST *none = nullptr;
    struct Case {
        SLIBSTRLIST **pp;
        int index;
        const char *text;
    };
    // A null pointer to the list, a null text, a negative index and a null list each fail with
    // ERR_BAD_PARAMETER and change nothing.
    for (const Case c : {Case{nullptr, 0, "x"}, Case{&raw, 0, nullptr}, Case{&raw, -1, "x"}, Case{&none, 0, "x"}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzListInsert(c.pp, c.index, c.text), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(raw, list.get());
    EXPECT_EQ(items_of(list.get()), Items{"a"});
}

TEST(SzListInsert, AnIndexBeyondAnyBlockFailsAndLeavesTheList)
{
    List list = make_list({"a"});
    SLIBSTRLIST *raw = list.release();
    SLIBErrorSetCode(0);
    // Placeholders up to index 300000000 would need 1.2e9 bytes of item offsets; the insert fails
    // with ERR_OUT_OF_MEMORY and the block keeps its size and items.
    EXPECT_EQ(SLIBSzListInsert(&raw, 300000000, "x"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OUT_OF_MEMORY);
    list.reset(raw);
    EXPECT_EQ(list->size, 512u);
    EXPECT_EQ(items_of(list.get()), Items{"a"});
    expect_consistent(list.get());
}

TEST(SzListInsert, AnEmptyTextIsAnItemNotAPlaceholder)
{
    List list = make_list({"", "a"});
    // An empty text gets its own NUL byte instead of pointing at the shared empty byte, so it is
    // found, kept by compaction and sorted like any other text.
    EXPECT_NE(list->items[0], list->empty);
    expect_consistent(list.get());
    EXPECT_EQ(SLIBSzListFind(list.get(), ""), 0);
    SLIBSzListCompact(list.get());
    EXPECT_EQ(items_of(list.get()), (Items{"", "a"}));
    SLIBSzListSortItems(list.get(), SLIB_LIST_SORT_CASE);
    EXPECT_EQ(items_of(list.get()), (Items{"", "a"}));
}

TEST(SzListSorted, InsertsInOrderAndDuplicatesBeforeTheirEqual)
{
    List list = make_list({"b", "a", "c"}, SLIB_LIST_SORT_CASE);
    EXPECT_EQ(items_of(list.get()), (Items{"a", "b", "c"}));
    // In a sorted list a duplicate goes before its equal, at index 1, and its text is the newest,
    // so it sits lowest in the string area.
    const int index = push(list, "b");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list->items[1], list->strings) << "the new copy is the item before the old b";
    EXPECT_EQ(items_of(list.get()), (Items{"a", "b", "b", "c"}));

    SLIBSTRLIST *raw = list.release();
    // A sorted list places "d" by order at the end, index 4, whatever index is asked for.
    EXPECT_EQ(SLIBSzListInsert(&raw, 0, "d"), 4) << "a sorted list ignores the index";
    list.reset(raw);
}

TEST(SzListSorted, CaseInsensitiveOrder)
{
    // The caseless order puts Ärger between apple and the b's, and CaseFind matches "ärger" and
    // "APPLE" whatever their case.
    List list = make_list({"b", "Ärger", "apple", "B", "zebra"}, SLIB_LIST_SORT_NOCASE);
    const Items items = items_of(list.get());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], "apple");
    EXPECT_EQ(items[1], "Ärger");
    EXPECT_EQ(items[4], "zebra");
    EXPECT_EQ(SLIBSzListCaseFind(list.get(), "ärger"), 1);
    EXPECT_EQ(SLIBSzListCaseFind(list.get(), "APPLE"), 0);
    EXPECT_EQ(SLIBSzListCaseFind(list.get(), "pear"), -1);
}

TEST(SzListSorted, TextsThatAreNotUTF8StillSortConsistently)
{
    // The single bytes 0xC3 and 0xFF are not valid UTF-8, yet they still sort after the letters,
    // and CaseFind finds them by the same order.
    List list = make_list({"b", "\xff", "a", "\xc3", "C"}, SLIB_LIST_SORT_NOCASE);
    EXPECT_EQ(items_of(list.get()), (Items{"a", "b", "C", "\xc3", "\xff"}));
    EXPECT_EQ(SLIBSzListCaseFind(list.get(), "\xff"), 4);
}

TEST(SzListFind, ModesAndRefusals)
{
    struct Case {
        int sort;
        const char *text;
        int find;      // SLIBSzListFind
        int case_find; // SLIBSzListCaseFind
        int find_code;
        int case_find_code;
    };
    // In byte order the items run Apple, b, Ärger (0x41 < 0x62 < 0xC3). Find is refused on
    // caseless lists and CaseFind on case-sensitive sorted ones, both with ERR_BAD_PARAMETER; an
    // unsorted list allows both, and a miss leaves the error code at 0.
    const Case cases[] = {
        {SLIB_LIST_UNSORTED, "Ärger", 1, 1, 0, 0},
        {SLIB_LIST_UNSORTED, "ärger", -1, 1, 0, 0},
        {SLIB_LIST_UNSORTED, "x", -1, -1, 0, 0},
        {SLIB_LIST_SORT_CASE, "b", 1, -1, 0, ERR_BAD_PARAMETER}, // byte order: Apple, b, Ärger
        {SLIB_LIST_SORT_CASE, "x", -1, -1, 0, ERR_BAD_PARAMETER},
        {SLIB_LIST_SORT_NOCASE, "B", -1, 2, ERR_BAD_PARAMETER, 0},
        {SLIB_LIST_SORT_NOCASE, "x", -1, -1, ERR_BAD_PARAMETER, 0},
    };
    for (const Case &c : cases) {
        List list = make_list({"Apple", "Ärger", "b"}, c.sort);
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzListFind(list.get(), c.text), c.find) << c.sort << " " << c.text;
        EXPECT_EQ(SLIBErrorGet(), c.find_code);
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzListCaseFind(list.get(), c.text), c.case_find) << c.sort << " " << c.text;
        EXPECT_EQ(SLIBErrorGet(), c.case_find_code);
    }
}

TEST(SzListRemove, RemovesAndReturnsTheText)
{
    List list = make_list({"a", "b", "c", "d"});
    const uint32_t free_before = list->free;
    // Removal returns the text but frees only the 4-byte item; the text bytes stay in the string
    // area until SLIBSzListExpand copies the block.
    EXPECT_STREQ(SzSLIBSzListRemove(list.get(), 1), "b");
    EXPECT_EQ(list->free, free_before + 4);
    EXPECT_STREQ(SLIBSzListShift(list.get()), "a");
    EXPECT_STREQ(SLIBSzListPop(list.get()), "d");
    EXPECT_EQ(items_of(list.get()), Items{"c"});
    expect_consistent(list.get());
}

TEST(SzListRemove, OutOfRangeIsABadParameter)
{
    List list = make_list({"a"});
    List empty = make_list({});
    struct Case {
        SLIBSTRLIST *list;
        int index;
    };
    // Index -1, an index equal to the count, a null list and any index in an empty list are all
    // out of range, for Remove and for Get alike.
    for (const Case c : {Case{list.get(), -1}, Case{list.get(), 1}, Case{nullptr, 0}, Case{empty.get(), 0}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SzSLIBSzListRemove(c.list, c.index), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzListGet(c.list, c.index), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    SLIBErrorSetCode(0);
    // Pop and Shift on an empty list return null and leave ERR_BAD_PARAMETER behind.
    EXPECT_EQ(SLIBSzListPop(empty.get()), nullptr);
    EXPECT_EQ(SLIBSzListShift(empty.get()), nullptr);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(items_of(list.get()), Items{"a"});
}

TEST(SzListSet, ShorterInPlaceLongerBelowTheStringArea)
{
    List list = make_list({"hello", "x"});
    const uint32_t offset = list->items[0];
    const uint32_t free_before = list->free;
    SLIBSTRLIST *raw = list.release();
    // "hi" plus NUL fits in the 6 bytes of "hello", so it keeps the same offset and free does not
    // change.
    EXPECT_EQ(SLIBSzListSet(&raw, 0, "hi"), 0);
    EXPECT_EQ(raw->items[0], offset);
    EXPECT_EQ(raw->free, free_before);
    // "longer" plus NUL is 7 bytes and "x" had only 2, so the new copy takes the new lowest string
    // offset and free drops by 7.
    EXPECT_EQ(SLIBSzListSet(&raw, 1, "longer"), 1);
    EXPECT_EQ(raw->items[1], raw->strings);
    EXPECT_EQ(raw->free, free_before - 7);
    list.reset(raw);
    EXPECT_EQ(items_of(list.get()), (Items{"hi", "longer"}));
    expect_consistent(list.get());
}

TEST(SzListSet, GrowsTheBlockWhenTheTextDoesNotFit)
{
    List list(PslSLIBSzListAlloc(512));
    for (int i = 0; i < 40; ++i)
        push(list, "abcdefg");
    ASSERT_EQ(list->free, 8u);
    const std::string long_text(100, 'L');
    SLIBSTRLIST *raw = list.release();
    // 100 L's plus NUL need 101 bytes against 8 free, so the block doubles to 1024 before the text
    // is stored.
    EXPECT_EQ(SLIBSzListSet(&raw, 3, long_text.c_str()), 3);
    list.reset(raw);
    EXPECT_EQ(list->size, 1024u);
    EXPECT_EQ(SLIBSzListGet(list.get(), 3), long_text);
    EXPECT_STREQ(SLIBSzListGet(list.get(), 39), "abcdefg");
    expect_consistent(list.get());
}

TEST(SzListSet, SortedListsAreReSortedAndReportTheNewIndex)
{
    struct Case {
        int sort;
        int index;
        const char *text;
        int result;
        Items items;
    };
    // In a sorted list the changed item moves to its ordered place and that new index is returned:
    // setting "a" at index 0 to "e" gives index 3.
    const Case cases[] = {
        {SLIB_LIST_SORT_CASE, 0, "e", 3, {"b", "c", "d", "e"}},
        {SLIB_LIST_SORT_CASE, 3, "0", 0, {"0", "a", "b", "c"}},
        {SLIB_LIST_SORT_CASE, 1, "bb", 1, {"a", "bb", "c", "d"}},
        {SLIB_LIST_SORT_NOCASE, 0, "E", 3, {"b", "c", "d", "E"}},
        {SLIB_LIST_SORT_NOCASE, 2, "A2", 1, {"a", "A2", "b", "d"}},
    };
    for (const Case &c : cases) {
        List list = make_list({"a", "b", "c", "d"}, c.sort);
        SLIBSTRLIST *raw = list.release();
        const int result = SLIBSzListSet(&raw, c.index, c.text);
        list.reset(raw);
        EXPECT_EQ(items_of(list.get()), c.items);
        ASSERT_GE(result, 0);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(SLIBSzListGet(list.get(), result), c.text);
    }
}

TEST(SzListSet, AnEmptyTextSetOnAPlaceholderIsAnItemThatCompactionKeeps)
{
    List list(PslSLIBSzListAlloc(512));
    SLIBSTRLIST *raw = list.release();
    ASSERT_EQ(SLIBSzListInsert(&raw, 2, "c"), 2);
    // Setting "" on placeholder 0 makes it a real empty item with its own byte, so compaction
    // drops only placeholder 1.
    EXPECT_EQ(SLIBSzListSet(&raw, 0, ""), 0);
    list.reset(raw);
    SLIBSzListCompact(list.get());
    EXPECT_EQ(items_of(list.get()), (Items{"", "c"}));
    expect_consistent(list.get());
}

TEST(SzListSet, BadArguments)
{
    List list = make_list({"a"});
    SLIBSTRLIST *raw = list.get();
    struct Case {
        SLIBSTRLIST **pp;
        int index;
        const char *text;
    };
    // Index 1 equals the count: unlike Insert, Set does not create items past the end.
    for (const Case c : {Case{nullptr, 0, "x"}, Case{&raw, 0, nullptr}, Case{&raw, -1, "x"}, Case{&raw, 1, "x"}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBSzListSet(c.pp, c.index, c.text), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(items_of(list.get()), Items{"a"});
}

TEST(SzListClear, EmptiesButKeepsModeAndEmptyString)
{
    List list = make_list({"b", "a"}, SLIB_LIST_SORT_CASE);
    // Clear returns the same block, resets count, free and the string area, and keeps the sort
    // mode.
    EXPECT_EQ(SLIBSzListClear(list.get()), list.get());
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->free, 488u);
    EXPECT_EQ(list->strings, 512u);
    EXPECT_EQ(list->sort, uint32_t{SLIB_LIST_SORT_CASE});
    expect_consistent(list.get());
}

TEST(SzListSortItems, OnlyAnUnsortedListIsSorted)
{
    List list = make_list({"b", "C", "a"});
    SLIBSTRLIST *raw = list.release();
    // Inserting at 5 into a 3-item list adds placeholders at 3 and 4.
    SLIBSzListInsert(&raw, 5, "0");
    list.reset(raw);
    // Sorting first compacts the list and then orders it by bytes: '0' (0x30) < 'C' (0x43) < 'a'
    // (0x61) < 'b'.
    SLIBSzListSortItems(list.get(), SLIB_LIST_SORT_CASE);
    EXPECT_EQ(items_of(list.get()), (Items{"0", "C", "a", "b"})) << "compacted and sorted by byte";
    EXPECT_EQ(list->sort, uint32_t{SLIB_LIST_SORT_CASE});
    expect_consistent(list.get());

    // Moving from one sorted mode to the other only changes the field, so the case-sensitive order
    // stays.
    SLIBSzListSortItems(list.get(), SLIB_LIST_SORT_NOCASE);
    EXPECT_EQ(items_of(list.get()), (Items{"0", "C", "a", "b"})) << "a change of sorted mode keeps the order";
    EXPECT_EQ(list->sort, uint32_t{SLIB_LIST_SORT_NOCASE});

    // Passing through the unsorted mode lets the next call sort again, this time ignoring case.
    SLIBSzListSortItems(list.get(), SLIB_LIST_UNSORTED);
    SLIBSzListSortItems(list.get(), SLIB_LIST_SORT_NOCASE);
    EXPECT_EQ(items_of(list.get()), (Items{"0", "a", "b", "C"}));
}

TEST(SzListExpand, DoublesAndDropsTheBytesOfRemovedTexts)
{
    List list = make_list({"one", "two", "three"});
    SzSLIBSzListRemove(list.get(), 1);
    // The old block is handed to the call, not freed by the test. The doubled copy holds only live
    // texts: "one" and "three" with their NULs cost 4 and 6 bytes plus their items, and the bytes
    // of the removed "two" are gone.
    SLIBSTRLIST *grown = SLIBSzListExpand(list.release());
    ASSERT_NE(grown, nullptr);
    list.reset(grown);
    EXPECT_EQ(list->size, 1024u);
    EXPECT_EQ(list->free, 1024u - 24 - (4 + 4) - (6 + 4));
    EXPECT_EQ(items_of(list.get()), (Items{"one", "three"}));
    expect_consistent(list.get());
    EXPECT_EQ(SLIBSzListExpand(nullptr), nullptr);
}

// fresh is the list returned by the new-list form, which leaves A as it was; in_place is A after
// the union into the first list, and in_place_sort is A's sort field afterwards.
struct OrCase {
    const char *name;
    Items a;
    int a_sort;
    Items b;
    int b_sort;
    Items in_place;
    Items fresh;
    int in_place_sort;
};

TEST(SzListOr, UnionsOfEachPairOfModes)
{
    // Into the first list, a text of B that is already in A, or repeated within B, is skipped,
    // while repeats already in A stay. The new-list form can keep B's repeats, as in "repeats in
    // B".
    const OrCase cases[] = {
        {"unsorted", {"a", "b"}, 0, {"b", "c"}, 0, {"a", "b", "c"}, {"a", "b", "c"}, 0},
        {"repeats in B", {"a"}, 0, {"c", "c"}, 0, {"a", "c"}, {"a", "c", "c"}, 0},
        {"repeats in A stay", {"a", "a"}, 0, {"a"}, 0, {"a", "a"}, {"a", "a"}, 0},
        {"into sorted", {"x", "b"}, 0, {"a", "b"}, 1, {"x", "a", "b"}, {"a", "b", "x"}, 0},
        {"from sorted", {"a", "c"}, 1, {"d", "b", "a"}, 0, {"a", "b", "c", "d"}, {"a", "c", "d", "b"}, 1},
        {"both sorted", {"a", "c", "e"}, 1, {"b", "c", "f"}, 1, {"a", "b", "c", "e", "f"},
         {"a", "b", "c", "e", "f"}, 1},
        {"both caseless", {"apple", "Banana"}, 0x10, {"BANANA", "cherry"}, 0x10,
         {"apple", "Banana", "cherry"}, {"apple", "Banana", "cherry"}, 0x10},
        {"caseless from unsorted", {"Apple"}, 0x10, {"APPLE", "b"}, 0, {"Apple", "b"}, {"Apple", "b"}, 0x10},
        {"empty A", {}, 0, {"a"}, 0, {"a"}, {"a"}, 0},
        {"empty B", {"a"}, 1, {}, 1, {"a"}, {"a"}, 1},
    };
    for (const OrCase &c : cases) {
        List a = make_list(c.a, c.a_sort);
        List b = make_list(c.b, c.b_sort);

        SLIBSTRLIST *raw = a.get();
        List fresh(PslSLIBSzListOr(&raw, b.get(), SLIB_LIST_OR_NEW));
        ASSERT_TRUE(fresh) << c.name;
        EXPECT_EQ(items_of(fresh.get()), c.fresh) << c.name;
        EXPECT_EQ(items_of(a.get()), c.a) << c.name << ": the new-list form leaves A alone";
        expect_consistent(fresh.get());

        raw = a.release();
        SLIBSTRLIST *result = PslSLIBSzListOr(&raw, b.get(), SLIB_LIST_OR_INTO_FIRST);
        a.reset(raw);
        EXPECT_EQ(result, a.get()) << c.name;
        EXPECT_EQ(items_of(a.get()), c.in_place) << c.name;
        EXPECT_EQ(a->sort, uint32_t(c.in_place_sort)) << c.name;
        expect_consistent(a.get());
    }
}

TEST(SzListOr, NewListSizeAndGrowthOfTheFirstList)
{
    List a = make_list({"a"});
    List b = make_list({"b"});
    SLIBSTRLIST *raw = a.get();
    List fresh(PslSLIBSzListOr(&raw, b.get(), SLIB_LIST_OR_NEW));
    // A new list built from two tiny lists gets the minimum 512 bytes.
    EXPECT_EQ(fresh->size, 512u);

    List big = make_list({});
    for (int i = 0; i < 100; ++i)
        push(big, ("item " + std::to_string(i)).c_str());
    raw = a.release();
    const SLIBSTRLIST *before = raw;
    // Adding 100 texts makes A grow, so A moves and its new address comes back through raw.
    ASSERT_NE(PslSLIBSzListOr(&raw, big.get(), 0), nullptr);
    a.reset(raw);
    EXPECT_NE(a.get(), before);
    EXPECT_EQ(a->count, 101u);
}

TEST(SzListOr, WithItselfAndBadArguments)
{
    List a = make_list({"a", "b"});
    SLIBSTRLIST *raw = a.release();
    // Merging a list with itself adds nothing.
    EXPECT_NE(PslSLIBSzListOr(&raw, raw, 0), nullptr);
    a.reset(raw);
    EXPECT_EQ(items_of(a.get()), (Items{"a", "b"}));

    List case_sorted = make_list({"a"}, SLIB_LIST_SORT_CASE);
    List caseless = make_list({"a"}, SLIB_LIST_SORT_NOCASE);
    raw = case_sorted.get();
    SLIBSTRLIST *none = nullptr;
    struct Case {
        SLIBSTRLIST **pp;
        const SLIBSTRLIST *other;
    };
    // A case-sensitive sorted list cannot take a caseless one; a null argument or a null first
    // list is refused too.
    for (const Case c : {Case{&raw, caseless.get()}, Case{nullptr, a.get()}, Case{&raw, nullptr}, Case{&none, a.get()}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(PslSLIBSzListOr(c.pp, c.other, 0), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

// The appliance's packed form of ["ab", placeholder, "c"] in a 512-byte list.
std::vector<uint8_t> golden_packed_list()
{
    std::vector<uint8_t> bytes(512, 0);
    // Writes each 32-bit field in little-endian byte order.
    auto put32 = [&bytes](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put32(0, 512);               // size
    put32(4, 3);                 // count
    // 488 minus 3 bytes for "ab" plus NUL, 2 for "c" plus NUL and 12 for three items gives 471.
    put32(8, 488 - 3 - 2 - 12);  // free
    put32(12, 0);                // sort
    put32(16, 507);              // strings
    put32(20, 511);              // empty
    // "ab" at 509 ends on the empty byte at 511, as a list's first text does; the placeholder
    // points at 511, and "c" sits at 507.
    put32(24, 509);              // "ab"
    put32(28, 511);              // placeholder
    put32(32, 507);              // "c"
    // Five bytes from offset 507: c, NUL, a, b, NUL.
    const char tail[] = "c\0ab";
    memcpy(&bytes[507], tail, 5);
    return bytes;
}

List golden_list()
{
    // Builds the same list through the API: "ab", then "c" at index 2, which leaves a placeholder
    // at 1.
    List list = make_list({"ab"});
    SLIBSTRLIST *raw = list.release();
    SLIBSzListInsert(&raw, 2, "c");
    list.reset(raw);
    return list;
}

TEST(KIVOListDBPack, PackedFormIsTheAppliancesLayout)
{
    List list = golden_list();
    Block packed(KIVOListDBPack(list.get(), static_cast<int>(list->size)));
    ASSERT_TRUE(packed);
    const auto *bytes = static_cast<const uint8_t *>(packed.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 512), golden_packed_list());
}

TEST(KIVOListDBPack, BadArguments)
{
    List list = make_list({"a"});
    // Any size other than the list's 512 is refused.
    for (int size : {0, -1, 511, 1024}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(KIVOListDBPack(list.get(), size), nullptr) << size;
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(KIVOListDBPack(nullptr, 512), nullptr);
}

TEST(KIVOListDBUnpack, GoldenBytesReadAsTheList)
{
    const std::vector<uint8_t> golden = golden_packed_list();
    // Record-store values need not be aligned.
    std::vector<uint8_t> unaligned(golden.size() + 1);
    // Copying to offset 1 leaves every 4-byte field misaligned.
    memcpy(unaligned.data() + 1, golden.data(), golden.size());
    List list(KIVOListDBUnpack(unaligned.data() + 1, 512));
    ASSERT_TRUE(list);
    EXPECT_EQ(items_of(list.get()), (Items{"ab", "", "c"}));
    EXPECT_EQ(list->items[1], list->empty);
    // The unpacked list is an ordinary list block that can grow.
    EXPECT_GE(push(list, "more"), 0);
    EXPECT_EQ(items_of(list.get()), (Items{"ab", "", "c", "more"}));
}

TEST(KIVOListDBUnpack, RoundTripOfAGrownSortedList)
{
    List list = make_list({}, SLIB_LIST_SORT_NOCASE);
    // 7919 shares no factor with 300, so i * 7919 % 300 visits 0 to 299 once each, out of order;
    // 300 texts take the list past 512 bytes.
    for (int i = 0; i < 300; ++i)
        push(list, ("Name " + std::to_string(i * 7919 % 300)).c_str());
    Block packed(KIVOListDBPack(list.get(), static_cast<int>(list->size)));
    ASSERT_TRUE(packed);
    List unpacked(KIVOListDBUnpack(packed.get(), static_cast<int>(list->size)));
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(items_of(unpacked.get()), items_of(list.get()));
    EXPECT_EQ(unpacked->sort, uint32_t{SLIB_LIST_SORT_NOCASE});
    EXPECT_EQ(SLIBSzListCaseFind(unpacked.get(), "NAME 42"), SLIBSzListCaseFind(list.get(), "name 42"));
}

TEST(KIVOListDBUnpack, OffsetsOutsideTheBlockAreRefused)
{
    struct Case {
        const char *name;
        size_t at;
        uint32_t value;
    };
    // Each case overwrites one field of the golden block. 200 items would need 800 bytes of
    // offsets, past the strings at 507, and 0x40000000 × 4 wraps to 0 in 32 bits. 480 exceeds the
    // real gap of 471, and 510 is not size - 1. Offsets 4 and 30 point into the header and into
    // the item array (bytes 24 to 35), while 512 and 0xFFFFFFF0 lie past the block.
    const Case cases[] = {
        {"size field differs", 0, 1024},
        {"count past the string area", 4, 200},
        {"count overflowing", 4, 0x40000000},
        {"free larger than the gap", 8, 480},
        {"strings past the end", 16, 513},
        {"empty not the last byte", 20, 510},
        {"item into the header", 24, 4},
        {"item into the item array", 24, 30},
        {"item past the end", 32, 512},
        {"item far outside", 32, 0xFFFFFFF0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = golden_packed_list();
        for (int i = 0; i < 4; ++i)
            bytes[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        SLIBErrorSetCode(0);
        EXPECT_EQ(KIVOListDBUnpack(bytes.data(), 512), nullptr) << c.name;
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << c.name;
    }

    std::vector<uint8_t> unterminated = golden_packed_list();
    // Without the NUL in the last byte the block is refused.
    unterminated[511] = 'x';
    EXPECT_EQ(KIVOListDBUnpack(unterminated.data(), 512), nullptr);

    const std::vector<uint8_t> golden = golden_packed_list();
    // The size argument must match the size field, and a null block is refused.
    for (int size : {0, -1, 100, 511})
        EXPECT_EQ(KIVOListDBUnpack(golden.data(), size), nullptr) << size;
    EXPECT_EQ(KIVOListDBUnpack(nullptr, 512), nullptr);
}

TEST(KIVOListDBUnpack, DamagedBlocksAreRefusedOrSafeToUse)
{
    // Items alpha, beta, "", gamma, placeholders at 4 and 5, then delta at 6: the header and items
    // fill bytes 0 to 51.
    List list = make_list({"alpha", "beta", "", "gamma"});
    SLIBSTRLIST *raw = list.release();
    SLIBSzListInsert(&raw, 6, "delta");
    list.reset(raw);
    Block packed(KIVOListDBPack(list.get(), 512));
    ASSERT_TRUE(packed);
    std::mt19937 random(7);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes(static_cast<const uint8_t *>(packed.get()),
                                   static_cast<const uint8_t *>(packed.get()) + 512);
        for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) {
            // Mostly the header and items, sometimes the strings.
            const size_t at = random() % 4 ? random() % 56 : random() % 512;
            bytes[at] = static_cast<uint8_t>(random());
        }
        List unpacked(KIVOListDBUnpack(bytes.data(), 512));
        if (!unpacked)
            continue;
        ++accepted;
        // Any block that is accepted must keep its texts inside it, with a total length under 512,
        // and must still take a push and a compaction.
        size_t total = 0;
        for (uint32_t i = 0; i < unpacked->count; ++i)
            total += strlen(SLIBSzListGet(unpacked.get(), static_cast<int>(i)));
        EXPECT_LT(total, 512u);
        EXPECT_GE(push(unpacked, "one more"), 0);
        SLIBSzListCompact(unpacked.get());
    }
    EXPECT_GT(accepted, 0) << "harmless damage (text bytes, the sort field) is still accepted";
}


// A nearly full list: a long text stored first, then 50 one-letter texts.
List crowded_list()
{
    // 150 L's (151 bytes) and their item, plus 50 "y" texts at 2 + 4 bytes each, leave 488 - 155 -
    // 300 = 33 bytes free.
    List list = make_list({std::string(150, 'L')});
    for (int i = 0; i < 50; ++i)
        push(list, "y");
    return list;
}

// Damage that keeps every offset inside the string area: texts shared by
// several items, texts overlapping, separators overwritten.
void share_one_text(SLIBSTRLIST *list)
{
    // Every item points at the long text.
    for (uint32_t i = 1; i < list->count; ++i)
        list->items[i] = list->items[0];
}

void overlap_texts(SLIBSTRLIST *list)
{
    // Item i starts i bytes into the 150-byte text, which stays inside it for all 50 later items.
    for (uint32_t i = 1; i < list->count; ++i)
        list->items[i] = list->items[0] + i;
}

void overwrite_separators(SLIBSTRLIST *list)
{
    char *block = reinterpret_cast<char *>(list);
    // Replaces each NUL from the string area up to, but not including, the empty byte, so all the
    // texts run together into one that ends at the last byte.
    for (uint32_t at = list->strings; at < list->empty; ++at) {
        if (block[at] == '\0')
            block[at] = 'z';
    }
}

// Every way a list grows, each asked for more room than is free.
struct Growth {
    const char *name;
    bool (*grow)(SLIBSTRLIST **pp);
    bool compacts_first = false;
};

// 200 bytes is more than the 33 free in crowded_list, so each growth path has to double the block.
const std::string long_text(200, 'N');

// "insert beyond" adds 30 items (placeholders 51 to 79, then "x"), which is 120 bytes of offsets;
// "set" asks for 401 bytes; "union" adds one 201-byte text.
const Growth growths[] = {
    {"push", [](SLIBSTRLIST **pp) { return SLIBSzListPush(pp, long_text.c_str()) >= 0; }},
    {"insert", [](SLIBSTRLIST **pp) { return SLIBSzListInsert(pp, 3, long_text.c_str()) >= 0; }},
    {"insert beyond", [](SLIBSTRLIST **pp) { return SLIBSzListInsert(pp, 80, "x") >= 0; }},
    {"set", [](SLIBSTRLIST **pp) { return SLIBSzListSet(pp, 2, (long_text + long_text).c_str()) >= 0; }},
    {"union", [](SLIBSTRLIST **pp) {
         List other = make_list({long_text});
         return PslSLIBSzListOr(pp, other.get(), 0) != nullptr;
     }, true},
};

TEST(KIVOListDBUnpack, TextsThatOverlapOrAreSharedAreRefusedAndNeverGrownPastTheBlock)
{
    const struct {
        const char *name;
        void (*damage)(SLIBSTRLIST *);
    } damages[] = {
        {"shared texts", share_one_text},
        {"overlapping texts", overlap_texts},
        {"separators overwritten", overwrite_separators},
    };
    for (const auto &d : damages) {
        for (const Growth &g : growths) {
            List list = crowded_list();
            ASSERT_EQ(list->size, 512u);
            // The damage is made to a live list, then packed; packing still succeeds, and only
            // unpacking must refuse it.
            d.damage(list.get());
            Block packed(KIVOListDBPack(list.get(), 512));
            ASSERT_TRUE(packed);
            SLIBErrorSetCode(0);
            EXPECT_EQ(KIVOListDBUnpack(packed.get(), 512), nullptr) << d.name;
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << d.name;

            // The same damage in a list in memory: growing fails and leaves the block as it was.
            const std::vector<char> before(reinterpret_cast<const char *>(list.get()),
                                           reinterpret_cast<const char *>(list.get()) + 512);
            SLIBSTRLIST *raw = list.release();
            SLIBErrorSetCode(0);
            // Growing a damaged list in memory must fail with ERR_BAD_PARAMETER and keep the block
            // at 512 bytes.
            EXPECT_FALSE(g.grow(&raw)) << d.name << ", " << g.name;
            list.reset(raw);
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER) << d.name << ", " << g.name;
            ASSERT_EQ(list->size, 512u) << d.name << ", " << g.name;
            // The union path is not held to the byte-for-byte check.
            if (!g.compacts_first) {
                EXPECT_EQ(memcmp(before.data(), list.get(), 512), 0) << d.name << ", " << g.name;
            }
        }
    }
}

TEST(SzListSet, ATextRunningToTheEndOfADamagedBlockIsNotReplacedInPlace)
{
    List list = crowded_list();
    overwrite_separators(list.get());
    // Overwriting the empty byte as well leaves no NUL from item 0 to the end of the block.
    reinterpret_cast<char *>(list.get())[list->empty] = 'z';
    SLIBSTRLIST *raw = list.release();
    // Set must still succeed, return index 0 and leave the block at 512 bytes.
    const int index = SLIBSzListSet(&raw, 0, "short");
    list.reset(raw);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(SLIBSzListGet(list.get(), 0), "short");
    EXPECT_EQ(list->size, 512u);
}

TEST(KIVOListDBUnpack, AnUndamagedCrowdedListStillUnpacksAndGrows)
{
    List list = crowded_list();
    Block packed(KIVOListDBPack(list.get(), 512));
    ASSERT_TRUE(packed);
    // Each growth path, on its own fresh unpack of the undamaged block, doubles it to 1024.
    for (const Growth &g : growths) {
        List unpacked(KIVOListDBUnpack(packed.get(), 512));
        ASSERT_TRUE(unpacked) << g.name;
        SLIBSTRLIST *raw = unpacked.release();
        EXPECT_TRUE(g.grow(&raw)) << g.name;
        unpacked.reset(raw);
        EXPECT_EQ(unpacked->size, 1024u) << g.name;
        expect_consistent(unpacked.get());
    }
}

} // namespace
