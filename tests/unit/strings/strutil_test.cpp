/*
 * Unit tests for the SDK string helpers: trimming, splitting into string lists, key=value pairs,
 * joining, first-match replacement, colon escaping and reallocation. Most tests walk a table of
 * cases and check both the return value and the error code. The error code is reset to 0 with
 * SLIBErrorSetCode before a failing call, so a stale code cannot make the check pass. Output
 * buffers are wrapped in Guarded, so a write past the requested size shows up as a damaged guard.
 * The join-logging test runs its calls inside a sandbox that captures system-log lines, and it is
 * skipped when the sandbox cannot be set up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/strutil.h>

#include "sandbox.h"

namespace {

// Deleter that lets List free its string list through SLIBSzListFree when the owner goes out of
// scope.
struct FreeList {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};
using List = std::unique_ptr<SLIBSTRLIST, FreeList>;
using Items = std::vector<std::string>;

// Copies the entries at indexes 0 to count-1 into std::strings so that whole lists compare with
// EXPECT_EQ; the list must not be null.
std::vector<std::string> items_of(const SLIBSTRLIST *list)
{
    std::vector<std::string> items;
    for (uint32_t i = 0; i < list->count; ++i)
        items.emplace_back(SLIBSzListGet(list, static_cast<int>(i)));
    return items;
}

// A buffer with guard bytes on both sides.
struct Guarded {
    // Adds 8 guard bytes on each side and fills every byte with '#'; for example, Guarded(4) holds
    // 20 bytes, and the usable part is at offsets 8 to 11.
    explicit Guarded(size_t bytes_wanted) : bytes(bytes_wanted + 16, '#') {}
    // Points just past the leading guard; a correct writer stays within bytes_wanted from here.
    char *data() { return bytes.data() + 8; }
    // Looks only at the 8 outermost bytes at each end, so an overrun of up to 8 bytes shows here
    // unless it happened to write '#'.
    bool intact() const
    {
        for (size_t i = 0; i < 8; ++i) {
            if (bytes[i] != '#' || bytes[bytes.size() - 1 - i] != '#')
                return false;
        }
        return true;
    }
    std::vector<char> bytes;
};

// Runs a body that writes system-log lines inside the sandbox and returns those lines.
std::vector<std::string> logged_in_sandbox(const std::function<void()> &body)
{
    // A fresh sandbox per call, so each body sees only its own log lines.
    storalis::test::Sandbox sandbox;
    // The body is wrapped in a lambda that returns 0; the captured lines are returned even when
    // result.ok() fails, and the result is streamed into the failure message.
    const storalis::test::RunResult result = sandbox.call([&] {
        body();
        return 0;
    });
    EXPECT_TRUE(result.ok()) << result;
    return sandbox.syslog_messages();
}

// Tests call this first so that a machine without a working sandbox skips the test instead of
// failing it.
bool sandbox_missing()
{
    return storalis::test::Sandbox::setup_problem() != nullptr;
}

TEST(StrTrimSpace, WhiteSpaceThenOnePairOfQuotes)
{
    struct Case {
        const char *text;
        const char *trimmed;
    };
    // Only space, tab, CR and LF are trimmed, not \v or \f; after that, one enclosing pair of
    // quotes is removed. So ""x"" keeps its inner quotes, a lone or unmatched quote stays, and " "
    // a " " keeps the spaces inside the quotes as " a ".
    const Case cases[] = {
        {"  \"a b\" \n", "a b"}, {"\"\"", ""},        {"\"a", "\"a"},   {"\va\f", "\va\f"},
        {"", ""},                 {" \t\r\n ", ""},    {"\tx \r\n", "x"}, {"\"", "\""},
        {" \" a \" ", " a "},     {"\"\"x\"\"", "\"x\""}, {"a b", "a b"},
    };
    // Each case is run three ways: a null target (written back into the text), the text itself as
    // target, and a separate guarded target. All three must return the trimmed length.
    for (const Case &c : cases) {
        std::string in_place = c.text;
        EXPECT_EQ(SLIBStrTrimSpace(in_place.data(), nullptr), static_cast<int>(strlen(c.trimmed))) << c.text;
        EXPECT_STREQ(in_place.c_str(), c.trimmed);

        std::string same = c.text;
        EXPECT_EQ(SLIBStrTrimSpace(same.data(), same.data()), static_cast<int>(strlen(c.trimmed)));
        EXPECT_STREQ(same.c_str(), c.trimmed);

        std::string text = c.text;
        // The target gets the input size plus the NUL, the most a trim can need; the source must
        // come back unchanged.
        Guarded out(text.size() + 1);
        EXPECT_EQ(SLIBStrTrimSpace(text.data(), out.data()), static_cast<int>(strlen(c.trimmed)));
        EXPECT_STREQ(out.data(), c.trimmed);
        EXPECT_EQ(text, c.text) << "the input stays as it was";
        EXPECT_TRUE(out.intact());
    }
}

// A target that starts inside the text but not at its first byte is refused; text + length is the
// NUL position. Passing the text itself, as in the test above, is accepted.
TEST(StrTrimSpace, TargetInsideTheTextIsRefused)
{
    char text[] = "  abc  ";
    const size_t length = strlen(text);
    for (char *out : {text + 1, text + length}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrTrimSpace(text, out), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_STREQ(text, "  abc  ");
    EXPECT_EQ(SLIBStrTrimSpace(nullptr, nullptr), -1);
}

// Each call returns the next non-empty token and moves the cursor on, so leading, doubled and
// trailing commas yield nothing. Once the input is used up, the cursor is null and later calls
// keep returning null.
TEST(StrSepSkipEmpty, SkipsEmptyTokens)
{
    char text[] = ",,a,,b,";
    char *cursor = text;
    EXPECT_STREQ(SLIBStrSepSkipEmpty(&cursor, ","), "a");
    EXPECT_STREQ(SLIBStrSepSkipEmpty(&cursor, ","), "b");
    EXPECT_EQ(SLIBStrSepSkipEmpty(&cursor, ","), nullptr);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(SLIBStrSepSkipEmpty(&cursor, ","), nullptr);
    // A null cursor address or null delimiters also give null.
    EXPECT_EQ(SLIBStrSepSkipEmpty(nullptr, ","), nullptr);
    char other[] = "x";
    cursor = other;
    EXPECT_EQ(SLIBStrSepSkipEmpty(&cursor, nullptr), nullptr);
}

TEST(StrSepAndTok, EmptyTokensKeptOrSkipped)
{
    struct Case {
        const char *text;
        const char *delimiters;
        Items sep;
        Items tok;
    };
    // SLIBStrSep keeps empty tokens, so n delimiters give n+1 items: "," gives two empty strings,
    // and "" gives one. SLIBStrTok drops empty tokens, and each character of the delimiter string
    // separates.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}, {"a", "b"}},
        {"", ",", {""}, {}},
        {",", ",", {"", ""}, {}},
        {"a;b,c", ";,", {"a", "b", "c"}, {"a", "b", "c"}},
        {"no delimiter", ",", {"no delimiter"}, {"no delimiter"}},
    };
    for (const Case &c : cases) {
        // The list is released so its raw pointer can be passed by address, then taken back, so
        // List owns whatever pointer the call leaves in raw. The return value must equal the item
        // count.
        List sep(PslSLIBSzListAlloc(0));
        SLIBSTRLIST *raw = sep.release();
        EXPECT_EQ(SLIBStrSep(c.text, c.delimiters, &raw), static_cast<int>(c.sep.size())) << c.text;
        sep.reset(raw);
        EXPECT_EQ(items_of(sep.get()), c.sep) << c.text;

        List tok(PslSLIBSzListAlloc(0));
        raw = tok.release();
        EXPECT_EQ(SLIBStrTok(c.text, c.delimiters, &raw), static_cast<int>(c.tok.size())) << c.text;
        tok.reset(raw);
        EXPECT_EQ(items_of(tok.get()), c.tok) << c.text;
    }
}

TEST(StrSepAndTok, BadArguments)
{
    // Here raw stays owned by list. The four rows are null text, null delimiters, a null out
    // pointer, and an out pointer to a null list, and each must fail with ERR_BAD_PARAMETER for
    // both functions.
    List list(PslSLIBSzListAlloc(0));
    SLIBSTRLIST *raw = list.get();
    SLIBSTRLIST *none = nullptr;
    using Split = int (*)(const char *, const char *, SLIBSTRLIST **);
    for (Split split : {Split{SLIBStrSep}, Split{SLIBStrTok}}) {
        for (auto [text, delimiters, out] : {std::tuple{(const char *)nullptr, ",", &raw},
                                             std::tuple{"a", (const char *)nullptr, &raw},
                                             std::tuple{"a", ",", (SLIBSTRLIST **)nullptr},
                                             std::tuple{"a", ",", &none}}) {
            SLIBErrorSetCode(0);
            EXPECT_EQ(split(text, delimiters, out), -1);
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        }
    }
    // None of the failed calls added anything to the list.
    EXPECT_EQ(list->count, 0u);
}

TEST(StrSepPair, SplitsAtTheFirstEquals)
{
    struct Case {
        const char *text;
        int result;
        Items items;
        int code;
    };
    // Splits at the first '=' only, removing the spaces and quotes around each side. An empty
    // value is allowed, but an empty key, a missing '=' or empty text fail. "novalue" still leaves
    // its key in the list on failure.
    const Case cases[] = {
        {"k = v = w", 0, {"k", "v = w"}, 0},
        {"key=", 0, {"key", ""}, 0},
        {" \"k\" = \"v\" ", 0, {"k", "v"}, 0},
        {" = v", -1, {}, ERR_BAD_PARAMETER},
        {"novalue", -1, {"novalue"}, ERR_BAD_PARAMETER},
        {"", -1, {}, ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        List list(PslSLIBSzListAlloc(0));
        SLIBSTRLIST *raw = list.release();
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrSepPair(c.text, &raw), c.result) << c.text;
        list.reset(raw);
        EXPECT_EQ(SLIBErrorGet(), c.code) << c.text;
        EXPECT_EQ(items_of(list.get()), c.items) << c.text;
    }
    // A null list and a null out pointer are both refused.
    SLIBSTRLIST *none = nullptr;
    EXPECT_EQ(SLIBStrSepPair("a=b", &none), -1);
    EXPECT_EQ(SLIBStrSepPair("a=b", nullptr), -1);
}

TEST(StrJoin, SkipsNullItemsAndCutsTheLastSeparator)
{
    struct Case {
        std::vector<const char *> items;
        const char *separator;
        const char *joined;
        int size;
    };
    // The reported size is each non-null item's length plus one separator after it, so the last
    // separator's room holds the NUL. For example, "one" with ", " gives 3 + 2 = 5, although only
    // 4 bytes are used.
    const Case cases[] = {
        {{"a", nullptr, "b"}, ",", "a,b", 4},
        {{"one"}, ", ", "one", 5},
        {{"x", "", "y"}, ",", "x,,y", 5},
        {{"ab", "c"}, "", "abc", 4}, // an empty separator needs one byte more for the NUL
    };
    for (const Case &c : cases) {
        // buffer starts null with size 0, so the call allocates; the test frees it with
        // SLIBMemFree.
        char *buffer = nullptr;
        int size = 0;
        EXPECT_EQ(SLIBStrJoin(c.items.data(), static_cast<int>(c.items.size()), c.separator, &buffer, &size), 0);
        EXPECT_STREQ(buffer, c.joined);
        EXPECT_EQ(size, c.size);
        SLIBMemFree(buffer);
    }
}

// A buffer at least as large as needed keeps its address, and size is set to the bytes needed:
// "alpha,beta" is 5 + 1 + 4 + 1 = 11.
TEST(StrJoin, ReusesOrGrowsTheCallersBuffer)
{
    const char *items[] = {"alpha", "beta"};
    char *buffer = static_cast<char *>(malloc(64));
    char *const first = buffer;
    int size = 64;
    EXPECT_EQ(SLIBStrJoin(items, 2, ",", &buffer, &size), 0);
    EXPECT_EQ(buffer, first);
    EXPECT_STREQ(buffer, "alpha,beta");
    EXPECT_EQ(size, 11);

    size = 2; // the caller says the buffer holds two bytes: it is grown
    // With "--" the need is 5 + 2 + 4 + 2 = 13; the pointer may move, so the test frees the
    // updated buffer.
    EXPECT_EQ(SLIBStrJoin(items, 2, "--", &buffer, &size), 0);
    EXPECT_STREQ(buffer, "alpha--beta");
    EXPECT_EQ(size, 13);
    SLIBMemFree(buffer);
}

TEST(StrJoin, BadParametersAreLogged)
{
    if (sandbox_missing())
        GTEST_SKIP() << "no sandbox: " << storalis::test::Sandbox::setup_problem();
    const std::vector<std::string> lines = logged_in_sandbox([] {
        const char *items[] = {"a"};
        const char *nothing[] = {nullptr, nullptr};
        char *buffer = nullptr;
        int size = 0;
        char own[8];
        char *given = own;
        int zero = 0;
        struct Case {
            const char *const *items;
            int count;
            const char *separator;
            char **buffer;
            int *size;
        };
        // The rows are a null array, a zero count, a null separator, a null buffer pointer, a null
        // size pointer, and a non-null buffer declared with size 0. Each must fail with
        // ERR_BAD_PARAMETER and log one line.
        for (const Case c : {Case{nullptr, 1, ",", &buffer, &size}, Case{items, 0, ",", &buffer, &size},
                             Case{items, 1, nullptr, &buffer, &size}, Case{items, 1, ",", nullptr, &size},
                             Case{items, 1, ",", &buffer, nullptr}, Case{items, 1, ",", &given, &zero}}) {
            SLIBErrorSetCode(0);
            EXPECT_EQ(SLIBStrJoin(c.items, c.count, c.separator, c.buffer, c.size), -1);
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        }
        // An array whose items are all null fails with the same code, logs a different message and
        // leaves buffer null.
        EXPECT_EQ(SLIBStrJoin(nothing, 2, ",", &buffer, &size), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(buffer, nullptr);
    });
    // Exactly seven lines, in call order: six "Bad parameters!!" lines that start with the source
    // file name, then the empty-input line.
    ASSERT_EQ(lines.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].rfind("str_join.cpp:", 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(" Bad parameters!!")) << lines[i];
    }
    EXPECT_TRUE(lines[6].ends_with(" The input array is empty!!")) << lines[6];
}

TEST(StrReplace, OnlyTheFirstOccurrence)
{
    struct Case {
        const char *text;
        const char *old;
        const char *replacement;
        int result;
        const char *after;
    };
    // Only the first match is replaced, and the call returns 1 when a match was found and 0
    // otherwise. The replacement may be longer, shorter or empty, and "@old2," is not taken for
    // "@old,".
    const Case cases[] = {
        {"a-b-c", "-", "+", 1, "a+b-c"},
        {"a-b-c", "-", "<=>", 1, "a<=>b-c"},
        {"a-b-c", "-b-", "", 1, "ac"},
        {"abc", "x", "y", 0, "abc"},
        {"@old,@old2,", "@old,", "@new,", 1, "@new,@old2,"},
    };
    for (const Case &c : cases) {
        // With a null target the text is edited in place within 32 bytes. With a target, the
        // source stays as it was, and the target keeps "untouched" when nothing matched.
        Guarded in_place(32);
        strcpy(in_place.data(), c.text);
        EXPECT_EQ(SLIBStrReplace(in_place.data(), c.old, c.replacement, nullptr, 32), c.result) << c.text;
        EXPECT_STREQ(in_place.data(), c.after);
        EXPECT_TRUE(in_place.intact());

        std::string text = c.text;
        Guarded out(32);
        strcpy(out.data(), "untouched");
        EXPECT_EQ(SLIBStrReplace(text.data(), c.old, c.replacement, out.data(), 32), c.result);
        EXPECT_STREQ(out.data(), c.result ? c.after : "untouched");
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(out.intact());
    }
}

TEST(StrReplace, TheTargetMustHoldTheResultAndItsNul)
{
    // "a+b" needs 4 bytes.
    for (int size : {2, 3}) {
        // The usable area is exactly size bytes, so writing the result beyond it would damage the
        // guard.
        Guarded out(static_cast<size_t>(size));
        char text[] = "a-b";
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrReplace(text, "-", "+", out.data(), size), -1) << size;
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_TRUE(out.intact());
    }
    char text[] = "a-b";
    Guarded out(4);
    EXPECT_EQ(SLIBStrReplace(text, "-", "+", out.data(), 4), 1);
    EXPECT_STREQ(out.data(), "a+b");
    EXPECT_TRUE(out.intact());

    // A null old text or a null replacement fails with ERR_BAD_PARAMETER; a null text also fails.
    for (auto [old, replacement] : {std::pair{(const char *)nullptr, "x"}, std::pair{"x", (const char *)nullptr}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrReplace(text, old, replacement, nullptr, 16), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(SLIBStrReplace(nullptr, "a", "b", nullptr, 16), -1);
}

TEST(StrColon, EncodeAndDecodeRoundTrip)
{
    struct Case {
        const char *text;
        const char *encoded;
    };
    // Encoding turns ':' into ";," and ';' into ";;", so each such character grows by one byte:
    // "a:b;c" (5 bytes) becomes "a;,b;;c" (7 bytes).
    const Case cases[] = {
        {"a:b;c", "a;,b;;c"}, {"", ""}, {"plain", "plain"}, {"::", ";,;,"}, {";;", ";;;;"}, {";,", ";;,"},
    };
    for (const Case &c : cases) {
        // Encode's capacity excludes the NUL, and the call returns the encoded length, while the
        // buffer has one more byte. Decode is given capacity + 1, which counts the NUL, and
        // returns the plain length.
        const int capacity = static_cast<int>(strlen(c.encoded));
        Guarded encoded(static_cast<size_t>(capacity) + 1);
        EXPECT_EQ(SLIBStrEncodeColon(c.text, encoded.data(), capacity), capacity) << c.text;
        EXPECT_STREQ(encoded.data(), c.encoded);
        EXPECT_TRUE(encoded.intact());

        const size_t length = strlen(c.text);
        Guarded decoded(strlen(c.encoded) + 1);
        EXPECT_EQ(SLIBStrDecodeColon(c.encoded, decoded.data(), capacity + 1), static_cast<int>(length));
        EXPECT_STREQ(decoded.data(), c.text);
        EXPECT_TRUE(decoded.intact());
    }
}

TEST(StrColon, EncodeStopsAtTheCapacity)
{
    // Every capacity below the 7 encoded bytes fails with ERR_BUFFER_TOO_SMALL. Any partial output
    // must still end within capacity and leave the guard intact.
    for (int capacity : {0, 1, 3, 6}) {
        Guarded out(static_cast<size_t>(capacity) + 1);
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrEncodeColon("a:b;c", out.data(), capacity), -1) << capacity;
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_TRUE(out.intact());
        EXPECT_LE(strlen(out.data()), static_cast<size_t>(capacity));
    }
    char text[16] = "a:b";
    // Null input, null output, output equal to the input, and output overlapping the input by one
    // byte are all refused.
    for (auto [in, out] : {std::pair{(const char *)nullptr, text}, std::pair{(const char *)text, (char *)nullptr},
                           std::pair{(const char *)text, text}, std::pair{(const char *)text, text + 1}}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrEncodeColon(in, out, 8), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

TEST(StrColon, DecodeEndsAtALoneSemicolonAndKeepsToItsBuffer)
{
    struct Case {
        const char *text;
        const char *decoded;
    };
    // A ';' followed by anything but ',' or ';' ends decoding, so "a;xb" gives "a". A trailing
    // lone ';' is dropped, and "a;;;" gives "a;" before the final lone ';' stops it.
    for (const Case c : {Case{"a;xb", "a"}, Case{"ab;", "ab"}, Case{";", ""}, Case{"a;;;", "a;"}}) {
        Guarded out(strlen(c.text) + 1);
        EXPECT_EQ(SLIBStrDecodeColon(c.text, out.data(), static_cast<int>(strlen(c.text) + 1)),
                  static_cast<int>(strlen(c.decoded)));
        EXPECT_STREQ(out.data(), c.decoded);
        EXPECT_TRUE(out.intact());
    }
    // size counts bytes: "abc" and its NUL do not fit in 3.
    for (int size : {2, 3}) {
        Guarded out(static_cast<size_t>(size));
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBStrDecodeColon("abc", out.data(), size), -1) << size;
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_TRUE(out.intact());
    }
    // An escaped text shrinks, so it fits in its own length.
    Guarded out(3);
    EXPECT_EQ(SLIBStrDecodeColon("a;,", out.data(), 3), 2);
    EXPECT_STREQ(out.data(), "a:");
    EXPECT_TRUE(out.intact());

    char text[] = "a;,b";
    // Decoding into its own source is refused, unlike SLIBStrTrimSpace, which accepts the same
    // pointer.
    EXPECT_EQ(SLIBStrDecodeColon(text, text, 8), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBStrDecodeColon(nullptr, text, 8), -1);
    EXPECT_EQ(SLIBStrDecodeColon(text, nullptr, 8), -1);
}

// A null block allocates, and growing keeps the contents. Size 0 returns null without freeing the
// block, so the test frees it afterwards. A negative size fails with ERR_BAD_PARAMETER, and
// SLIBMemFree accepts null.
TEST(MemRealloc, GrowsAllocatesAndKeepsTheBlockForSizeZero)
{
    char *block = static_cast<char *>(SLIBMemRealloc(nullptr, 4));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abc", 4);
    block = static_cast<char *>(SLIBMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    EXPECT_EQ(SLIBMemRealloc(block, 0), nullptr);
    EXPECT_STREQ(block, "abc") << "size 0 leaves the block alone";
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBMemRealloc(block, -1), nullptr);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    SLIBMemFree(block);
    SLIBMemFree(nullptr);
}

} // namespace
