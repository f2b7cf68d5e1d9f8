// The string list against a model (a vector of texts, holes apart): every edit, the sort modes,
// growth, compaction and the packed form's round trip must leave the same texts in the same order
// (in sorted order, the same texts, sorted).
#include <string.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <sdk/strlist.h>
#include <sdk/unicode.h>

#include "fuzz_support.h"

namespace {

using Model = std::vector<std::optional<std::string>>;

// The list lives in a field that main binds by reference. Push, insert, set and unshift get its
// address, and expand's result is stored back, so the list freed here is always the current one.
struct ListOwner {
    SLIBSTRLIST *list = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE);
    ~ListOwner() { SLIBSzListFree(list); }
};

// A hole in the model is read as an empty text, which check_same expects the list to give for a
// gap.
std::string text_of(const std::optional<std::string> &item) { return item.value_or(""); }

// A result of -2 from comparing with the empty text counts as not UTF-8.
bool is_utf8(const char *text) { return SLIBUnicodeUTF8StrCaseCmp(text, "") != -2; }

// The case-insensitive order puts texts that are not UTF-8 last, by their bytes.
bool in_order(const SLIBSTRLIST *list, const char *a, const char *b)
{
    if (list->sort != SLIB_LIST_SORT_NOCASE)
        return strcmp(a, b) <= 0;
    if (is_utf8(a) != is_utf8(b))
        return is_utf8(a);
    return is_utf8(a) ? SLIBUnicodeUTF8StrCaseCmp(a, b) <= 0 : strcmp(a, b) <= 0;
}

// Sorted lists are compared as a whole (order and texts) only when asked: it is costly.
bool caseless_equal(const char *a, const char *b)
{
    // Texts that are both UTF-8 are compared with case folded; texts that are both not UTF-8 must
    // match byte for byte; a mixed pair is never equal.
    if (is_utf8(a) != is_utf8(b))
        return false;
    return is_utf8(a) ? SLIBUnicodeUTF8StrCaseCmp(a, b) == 0 : strcmp(a, b) == 0;
}

// The count is always checked. An unsorted list must match the model position by position. A
// sorted list must have each neighbour pair in order, and both sides, once sorted, must hold the
// same texts. With whole false, a sorted list skips this costly part.
void check_same(const SLIBSTRLIST *list, const Model &model, bool whole = true)
{
    FUZZ_CHECK(list->count == model.size());
    if (list->sort != SLIB_LIST_UNSORTED && !whole)
        return;
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(list->count); ++i) {
        const char *text = SLIBSzListGet(list, i);
        FUZZ_CHECK(text != nullptr);
        if (list->sort == SLIB_LIST_UNSORTED)
            FUZZ_CHECK(text_of(model[i]) == text);
        else if (i > 0)
            FUZZ_CHECK(in_order(list, SLIBSzListGet(list, i - 1), text));
        texts.emplace_back(text);
    }
    if (list->sort == SLIB_LIST_UNSORTED)
        return;
    std::vector<std::string> expected;
    for (const auto &item : model)
        expected.push_back(text_of(item));
    std::sort(expected.begin(), expected.end());
    std::sort(texts.begin(), texts.end());
    FUZZ_CHECK(texts == expected);
}

void insert_into(Model &model, const SLIBSTRLIST *list, int at, const std::string &text)
{
    // A sorted list places the text by its order, so for the model only the contents matter and
    // the position is clamped. An unsorted insert past the end leaves holes: with a model of size
    // 2 and at = 5, places 2 to 4 become holes and the text lands at 5.
    if (list->sort != SLIB_LIST_UNSORTED || at < static_cast<int>(model.size()))
        model.insert(model.begin() + std::min<size_t>(at, model.size()), text);
    else {
        model.resize(at);
        model.push_back(text);
    }
}

// The item at index has been removed from the list, which returned its text.
void take(Model &model, const SLIBSTRLIST *list, int index, const char *removed)
{
    FUZZ_CHECK(removed != nullptr);
    // In an unsorted list the index matches the model, so that item is removed. In a sorted list
    // the first model entry with the same text is removed instead.
    if (list->sort == SLIB_LIST_UNSORTED) {
        FUZZ_CHECK(text_of(model[index]) == removed);
        model.erase(model.begin() + index);
        return;
    }
    auto found = std::find(model.begin(), model.end(), std::optional<std::string>(removed));
    FUZZ_CHECK(found != model.end());
    model.erase(found);
}

void check_find(const SLIBSTRLIST *list, const Model &model, const std::string &text)
{
    // The model has no caseless lookup, so only a hit is checked here: the text found must equal
    // the one asked for, case aside.
    if (list->sort == SLIB_LIST_SORT_NOCASE) {
        const int found = SLIBSzListCaseFind(list, text.c_str());
        if (found >= 0)
            FUZZ_CHECK(caseless_equal(SLIBSzListGet(list, found), text.c_str()));
        return;
    }
    // Apart from caseless sorting, a hit must happen exactly when the model holds the text, and
    // the text found must be identical.
    const int found = SLIBSzListFind(list, text.c_str());
    const bool present = std::any_of(model.begin(), model.end(), [&](const auto &item) { return item == text; });
    FUZZ_CHECK((found >= 0) == present);
    if (found >= 0)
        FUZZ_CHECK(text == SLIBSzListGet(list, found));
}

void check_packed_round_trip(SLIBSTRLIST *list, const Model &model)
{
    // Packing and unpacking use the same size, and the rebuilt list must match the model in full.
    slib::Malloced<void> packed(KIVOListDBPack(list, static_cast<int>(list->size)));
    FUZZ_CHECK(packed != nullptr);
    SLIBSTRLIST *back = KIVOListDBUnpack(packed.get(), static_cast<int>(list->size));
    FUZZ_CHECK(back != nullptr);
    check_same(back, model);
    SLIBSzListFree(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    ListOwner owner;
    SLIBSTRLIST *&list = owner.list;
    FUZZ_CHECK(list != nullptr);
    Model model;
    // A bounded number of edits keeps each run short; longer inputs add nothing new.
    for (int edits = 0; edits < 64 && !in.empty(); ++edits) {
        // The op byte picks the edit and, by its high bit, the end of the text: a line feed or a
        // comma. Position at ranges from 0 to 255, so it often lies past the end.
        const uint8_t op = in.byte();
        const int at = in.byte();
        const std::string text = in.text(static_cast<char>(op & 0x80 ? '\n' : ','));
        const bool inside = at < static_cast<int>(model.size());
        switch (op % 11) {
        case 0:
            FUZZ_CHECK(SLIBSzListPush(&list, text.c_str()) >= 0);
            insert_into(model, list, static_cast<int>(model.size()), text);
            break;
        case 1:
            FUZZ_CHECK(SLIBSzListInsert(&list, at, text.c_str()) >= 0);
            insert_into(model, list, at, text);
            break;
        case 2:
            FUZZ_CHECK(SLIBSzListUnshift(&list, text.c_str()) >= 0);
            insert_into(model, list, 0, text);
            break;
        case 3: {
            // In a sorted list the model order differs from the list's, so the old text is kept in
            // order to find its model entry by value.
            const std::string old = inside ? SLIBSzListGet(list, at) : "";
            // Setting succeeds only at a position inside the list.
            FUZZ_CHECK((SLIBSzListSet(&list, at, text.c_str()) >= 0) == inside);
            if (inside && list->sort == SLIB_LIST_UNSORTED)
                model[at] = text;
            else if (inside)
                *std::find(model.begin(), model.end(), std::optional<std::string>(old)) = text;
            break;
        }
        case 4:
            if (inside)
                take(model, list, at, SzSLIBSzListRemove(list, at));
            else
                FUZZ_CHECK(SzSLIBSzListRemove(list, at) == nullptr);
            break;
        case 5:
            // Pop removes the last item, which in an unsorted list is model index size - 1.
            if (!model.empty())
                take(model, list, static_cast<int>(model.size()) - 1, SLIBSzListPop(list));
            break;
        case 6:
            check_find(list, model, text);
            break;
        case 7:
            // Compaction drops the holes; the model drops its own to match.
            SLIBSzListCompact(list);
            std::erase(model, std::nullopt);
            break;
        case 8: {
            // Doubling has a ceiling; a few doublings show all there is to see.
            if (list->size >= 64 * 1024)
                break;
            // Expand may return another list, so its result replaces the current one.
            SLIBSTRLIST *grown = SLIBSzListExpand(list);
            FUZZ_CHECK(grown != nullptr);
            list = grown;
            break;
        }
        case 9:
            // Switching between sorted modes keeps the order: only an unsorted list is sorted.
            if (list->sort == SLIB_LIST_UNSORTED) {
                // The model drops its holes before sorting, since the check after this edit
                // expects the sorted list to hold none. An odd at picks case-sensitive order.
                std::erase(model, std::nullopt);
                SLIBSzListSortItems(list, at & 1 ? SLIB_LIST_SORT_CASE : SLIB_LIST_SORT_NOCASE);
            }
            break;
        case 10:
            check_packed_round_trip(list, model);
            break;
        }
        // After each edit only the cheap check runs; the full comparison of a sorted list waits
        // until the end.
        check_same(list, model, false);
    }
    check_same(list, model);
    return 0;
}
