// The text helpers against simple models: colon escaping round-trips and never writes past the
// room it is given, splitting and joining agree with a plain split and join, trimming and
// replacing give what their descriptions say. Every output buffer is exactly as large as allowed.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <sdk/strlist.h>
#include <sdk/strutil.h>

#include "conf_model.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::trimmed;

// Ends each field of the input. Input::text drops it along with any NULs.
constexpr char field_end = '\x01';

// Starts from a fresh list of the minimum size. The functions that fill it take &list and may
// replace it.
struct ListOwner {
    SLIBSTRLIST *list = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE);
    ~ListOwner() { SLIBSzListFree(list); }
};

std::vector<std::string> texts_of(const SLIBSTRLIST *list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(list->count); ++i)
        texts.emplace_back(SLIBSzListGet(list, i));
    return texts;
}

// Each delimiter byte ends a token. For example, "a,,b" split on "," gives {"a","","b"} when
// keeping empties and {"a","b"} otherwise. Empty delimiters give the whole text as one token, and
// an empty text gives {""} or {}.
std::vector<std::string> split(const std::string &text, const std::string &delimiters, bool keep_empty)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t end = delimiters.empty() ? std::string::npos : text.find_first_of(delimiters, start);
        std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (keep_empty || !token.empty())
            tokens.push_back(token);
        if (end == std::string::npos)
            return tokens;
        start = end + 1;
    }
}

std::unique_ptr<char[]> buffer(size_t size) { return std::make_unique<char[]>(size); }

void check_colon(const std::string &text)
{
    std::string expected;
    // ':' becomes ";," and ';' becomes ";;", so "a:b;" encodes to "a;,b;;", six bytes.
    for (char c : text)
        expected += c == ':' ? std::string(";,") : c == ';' ? std::string(";;") : std::string(1, c);
    // The capacity excludes the terminator, which the buffer holds in one extra byte. Encoding
    // must return exactly this capacity.
    const int capacity = static_cast<int>(expected.size());
    auto encoded = buffer(expected.size() + 1);
    FUZZ_CHECK(SLIBStrEncodeColon(text.c_str(), encoded.get(), capacity) == capacity);
    FUZZ_CHECK(expected == encoded.get());
    if (capacity > 0) {
        auto small = buffer(expected.size());
        // One byte less of capacity must be refused with -1.
        FUZZ_CHECK(SLIBStrEncodeColon(text.c_str(), small.get(), capacity - 1) == -1);
    }
    auto decoded = buffer(expected.size() + 1);
    // Decoding with room for the terminator must return the original length and text.
    FUZZ_CHECK(SLIBStrDecodeColon(encoded.get(), decoded.get(), capacity + 1) == static_cast<int>(text.size()));
    FUZZ_CHECK(text == decoded.get());
    // Any text decodes to no more than its bytes, within the room given.
    auto raw = buffer(text.size() + 1);
    // A raw text may hold ';' sequences that no encoding produces. Decoding it must still stay
    // within the text's size and return its strlen.
    const int length = SLIBStrDecodeColon(text.c_str(), raw.get(), static_cast<int>(text.size()) + 1);
    FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= text.size() && strlen(raw.get()) == size_t(length));
}

void check_split(const std::string &text, const std::string &delimiters)
{
    ListOwner all;
    // SLIBStrSep must match the split that keeps empty tokens, and SLIBStrTok the split that drops
    // them.
    FUZZ_CHECK(SLIBStrSep(text.c_str(), delimiters.c_str(), &all.list) >= 0);
    FUZZ_CHECK(texts_of(all.list) == split(text, delimiters, true));
    ListOwner some;
    FUZZ_CHECK(SLIBStrTok(text.c_str(), delimiters.c_str(), &some.list) >= 0);
    const std::vector<std::string> tokens = split(text, delimiters, false);
    FUZZ_CHECK(texts_of(some.list) == tokens);
    std::string cut = text;
    // SLIBStrSepSkipEmpty cuts a copy in place and advances cursor. The tokens it walks must equal
    // the non-empty split.
    char *cursor = cut.data();
    std::vector<std::string> walked;
    while (const char *token = SLIBStrSepSkipEmpty(&cursor, delimiters.c_str()))
        walked.emplace_back(token);
    FUZZ_CHECK(walked == tokens);
}

void check_join(const std::vector<std::string> &items, const std::string &separator)
{
    std::vector<const char *> pointers;
    std::string expected;
    for (const auto &item : items) {
        pointers.push_back(item.c_str());
        // The separator goes only between items: {"a","b"} joined with "-" gives "a-b".
        expected += (pointers.size() > 1 ? separator : "") + item;
    }
    char *joined = nullptr;
    int joined_size = 0;
    const int result = SLIBStrJoin(pointers.data(), static_cast<int>(pointers.size()), separator.c_str(),
                                   &joined, &joined_size);
    slib::Malloced<char> owned(joined);
    // Joining must fail with -1 only when the result would be empty with an empty separator. For
    // example, {"",""} with "" gives -1, while {"",""} with "," gives ",".
    const bool nothing = expected.empty() && separator.empty();
    FUZZ_CHECK(result == (nothing ? -1 : 0));
    if (result == 0)
        FUZZ_CHECK(expected == joined);
}

void check_trim_and_pair(const std::string &text)
{
    auto out = buffer(text.size() + 1);
    std::string in_place = text;
    const std::string expected = trimmed(text);
    // With an output buffer the result must equal the model's trim, quotes included. With null
    // output the text is trimmed in place.
    FUZZ_CHECK(SLIBStrTrimSpace(in_place.data(), out.get()) == static_cast<int>(expected.size()));
    FUZZ_CHECK(expected == out.get());
    FUZZ_CHECK(SLIBStrTrimSpace(in_place.data(), nullptr) == static_cast<int>(expected.size()));
    FUZZ_CHECK(expected == in_place.c_str());

    ListOwner pair;
    const size_t equals = text.find('=');
    // A pair needs an "=" with a non-empty trimmed key before it. " a = b " gives {"a","b"}, while
    // "=b" is refused.
    const bool whole = equals != std::string::npos && !trimmed(text.substr(0, equals)).empty();
    FUZZ_CHECK((SLIBStrSepPair(text.c_str(), &pair.list) == 0) == whole);
    if (whole)
        FUZZ_CHECK(texts_of(pair.list) ==
                   (std::vector<std::string>{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))}));
}

void check_replace(const std::string &text, const std::string &old, const std::string &new_text)
{
    // The model replaces only the first occurrence.
    const size_t at = text.find(old);
    std::string expected = text;
    if (at != std::string::npos)
        expected.replace(at, old.size(), new_text);
    // The room the result would need when the text holds old, found or not.
    const size_t room = std::max(text.size() + new_text.size(), old.size()) - old.size() + 1;
    std::string copy = text;
    auto out = buffer(room);
    const int result = SLIBStrReplace(copy.data(), old.c_str(), new_text.c_str(), out.get(), static_cast<int>(room));
    // When old is longer than the text plus new, the room is 1 and the results are not checked.
    if (text.size() + new_text.size() < old.size())
        return;
    FUZZ_CHECK(result == (at != std::string::npos ? 1 : 0));
    if (result == 1)
        FUZZ_CHECK(expected == out.get());
    // One byte less room with null output must be refused with -1.
    FUZZ_CHECK(SLIBStrReplace(copy.data(), old.c_str(), new_text.c_str(), nullptr, static_cast<int>(room) - 1) == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    // The input is split into three fields: delimiters, text and other. Splitting uses at most 8
    // delimiter bytes, while replace takes the whole field as the old text.
    const std::string delimiters = in.text(field_end);
    const std::string text = in.text(field_end);
    const std::string other = in.text(field_end);
    check_colon(text);
    check_split(text, delimiters.substr(0, 8));
    check_join(split(text, delimiters.substr(0, 8), true), other);
    check_trim_and_pair(text);
    check_replace(text, delimiters, other);
    return 0;
}
