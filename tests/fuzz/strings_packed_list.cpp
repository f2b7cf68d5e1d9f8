// Packed string lists as the record store hands them over: any block that KIVOListDBUnpack accepts
// packs back to the same bytes, and every edit of it (growth included) keeps its texts readable
// and its items in place.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sdk/strlist.h>

#include "fuzz_support.h"

namespace {

// Owns one list and frees it through SLIBSzListFree when the owner goes. Calls that may replace
// the list are given this field or a reference to it, so the owner frees whichever list is
// current.
struct ListOwner {
    SLIBSTRLIST *list;
    ~ListOwner() { SLIBSzListFree(list); }
};

// Reads items 0 to count-1 with SLIBSzListGet. A null item ends the run as a finding, so every
// item must stay readable.
std::vector<std::string> texts_of(const SLIBSTRLIST *list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(list->count); ++i) {
        const char *text = SLIBSzListGet(list, i);
        FUZZ_CHECK(text != nullptr);
        texts.emplace_back(text);
    }
    return texts;
}

// A list counts as sorted when either case flag is set in sort. check_holds then compares its
// texts as a multiset, because sorting may move items.
bool sorted(const SLIBSTRLIST *list) { return (list->sort & (SLIB_LIST_SORT_CASE | SLIB_LIST_SORT_NOCASE)) != 0; }

// The texts before, with added ones: in place when unsorted, as a multiset when sorted.
void check_holds(const SLIBSTRLIST *list, std::vector<std::string> before, const std::vector<std::string> &added)
{
    std::vector<std::string> after = texts_of(list);
    FUZZ_CHECK(after.size() >= before.size() + added.size());
    if (!sorted(list)) {
        // Unsorted: the first before.size() items must be the old texts in their old order. Later
        // items are not compared here.
        FUZZ_CHECK(std::equal(before.begin(), before.end(), after.begin()));
        return;
    }
    before.insert(before.end(), added.begin(), added.end());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // Sorted: both sides are sorted so std::includes tests multiset containment. For example,
    // before {"b"} plus added {"a"} must appear within after {"a","b","c"}.
    FUZZ_CHECK(std::includes(after.begin(), after.end(), before.begin(), before.end()));
}

void check_round_trip(const SLIBSTRLIST *list, const uint8_t *data, size_t size)
{
    // Packs with the input's size as the room. The first size bytes must equal the input, so an
    // unpacked block packs back unchanged.
    slib::Malloced<void> packed(KIVOListDBPack(list, static_cast<int>(size)));
    FUZZ_CHECK(packed != nullptr);
    FUZZ_CHECK(memcmp(packed.get(), data, size) == 0);
}

// Growing pushes: every one lands and nothing before it moves.
void check_pushes(SLIBSTRLIST *&list, const std::vector<std::string> &before)
{
    std::vector<std::string> added;
    for (int i = 0; i < 40; ++i) {
        // Each text is three bytes longer than the last, so later pushes need more room and force
        // growth. "pushed-39" is followed by 117 'x's.
        added.push_back("pushed-" + std::to_string(i) + std::string(static_cast<size_t>(i) * 3, 'x'));
        // Takes &list because a push may replace the list; the caller's owner then holds the new
        // pointer.
        FUZZ_CHECK(SLIBSzListPush(&list, added.back().c_str()) >= 0);
    }
    check_holds(list, before, added);
    if (!sorted(list))
        FUZZ_CHECK(std::equal(added.begin(), added.end(), texts_of(list).end() - 40));
}

void check_union(SLIBSTRLIST *&list, const std::vector<std::string> &before, int flags)
{
    // The second list holds "united" and the first existing text, so the union meets one new item
    // and one duplicate.
    ListOwner other{PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE)};
    FUZZ_CHECK(other.list != nullptr);
    SLIBSzListPush(&other.list, "united");
    if (!before.empty())
        SLIBSzListPush(&other.list, before.front().c_str());
    // A null result ends this check without a finding.
    SLIBSTRLIST *result = PslSLIBSzListOr(&list, other.list, flags);
    if (result == nullptr)
        return;
    // With SLIB_LIST_OR_NEW the result is a separate list freed here; with other flags nothing is
    // freed here.
    ListOwner fresh{flags & SLIB_LIST_OR_NEW ? result : nullptr};
    const std::vector<std::string> texts = texts_of(result);
    FUZZ_CHECK(std::find(texts.begin(), texts.end(), "united") != texts.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ListOwner owner{KIVOListDBUnpack(data, static_cast<int>(size))};
    // A reference to the owner's field, so Set, Insert and pushes that replace the list leave the
    // owner freeing the current one.
    SLIBSTRLIST *&list = owner.list;
    if (list == nullptr)
        return 0;
    check_round_trip(list, data, size);
    const std::vector<std::string> before = texts_of(list);

    // A second unpack of the same bytes, so growth and union run on a list apart from the one
    // edited below.
    ListOwner copy{KIVOListDBUnpack(data, static_cast<int>(size))};
    SLIBSTRLIST *grown = SLIBSzListExpand(copy.list);
    FUZZ_CHECK(grown != nullptr);
    // The expanded list replaces copy.list and must hold exactly the unpacked texts.
    copy.list = grown;
    FUZZ_CHECK(texts_of(copy.list) == before);
    check_union(copy.list, before, SLIB_LIST_OR_NEW);
    check_union(copy.list, before, SLIB_LIST_OR_INTO_FIRST);

    if (!before.empty()) {
        const std::string longer = before.front() + "-and-longer";
        // Item 0 gets a longer text than it had, so it needs more room than its old place.
        FUZZ_CHECK(SLIBSzListSet(&list, 0, longer.c_str()) >= 0);
        // Finding an empty text must give -1 or an index.
        FUZZ_CHECK(SLIBSzListFind(list, "") >= -1);
        // Inserting three places past the last item must still succeed.
        FUZZ_CHECK(SLIBSzListInsert(&list, static_cast<int>(before.size()) + 3, "after holes") >= 0);
    }
    // The pushes are checked against the texts after these edits.
    check_pushes(list, texts_of(list));
    SLIBSzListCompact(list);
    SLIBSzListSortItems(list, SLIB_LIST_SORT_NOCASE);
    // After compacting and case-blind sorting, every item must still be readable.
    texts_of(list);
    return 0;
}
