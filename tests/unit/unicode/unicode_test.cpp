/*
 * Exercises the SDK's Unicode helpers: upper-casing UTF-8 and UTF-16 text, case-insensitive
 * comparison, code point counting, locale lookup, collator and converter caching, conversion from
 * UTF-8 to code pages, and the table that maps language codes to converters. Output buffers come
 * from GuardedBuffer, whose padding on both sides must still hold the sentinel after each call.
 * hex turns converted bytes into text so they can be compared. Tests that expect a failure first
 * clear the error code with SLIBErrorSetCode(0), so SLIBErrorGet reports only what that call set.
 * The last test feeds random mixes of valid and broken UTF-8 to four of the functions and checks
 * only result ranges, terminators and the guards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/unicode.h>

#include "sandbox.h"

namespace {

// Fill byte for the guard regions and the starting content of the usable area; a guard byte that
// no longer equals it means a write landed outside the buffer.
constexpr char sentinel = '\x5A';

// An output buffer of size bytes with guard bytes on both sides, to prove
// that nothing is written outside it.
struct GuardedBuffer {
    // Allocates bytes_wanted plus 16 bytes, all set to sentinel: 8 guard bytes come before the
    // usable area and 8 come after it. For bytes_wanted 6 the vector holds 22 bytes, and the
    // usable area is indexes 8 to 13. size keeps the requested count so it can be passed on as the
    // buffer size.
    explicit GuardedBuffer(int bytes_wanted)
        : bytes(static_cast<size_t>(bytes_wanted) + 16, sentinel), size(bytes_wanted)
    {
    }
    // Start of the usable area, just past the 8 leading guard bytes.
    char *data() { return bytes.data() + 8; }
    bool guards_intact() const
    {
        // Checks the first and last 8 bytes in one pass; the usable area between them is never
        // inspected here.
        for (size_t i = 0; i < 8; ++i) {
            if (bytes[i] != sentinel || bytes[bytes.size() - 1 - i] != sentinel)
                return false;
        }
        return true;
    }
    std::vector<char> bytes;
    int size;
};

// Renders length bytes as lowercase hex, two digits per byte with the high nibble first. Each byte
// is read as unsigned so that values of 0x80 and above still index digits correctly. For example,
// 0xA5 gives 'a' from 0xA5 >> 4 = 10 and '5' from 0xA5 & 15 = 5.
std::string hex(const char *data, int length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Each case is run three ways: with a null buffer of size 0 to measure the result, with one byte
// more than the result to get the full NUL-terminated text, and, for non-empty results, with
// exactly the result length. Upper-casing can change the byte count; for example, the three-byte
// ligature becomes the two bytes "FI".
TEST(UnicodeUTF8StrUpper, FullCaseMappingAndTheCopyRule)
{
    struct Case {
        const char *text;
        const char *upper;
    };
    const Case cases[] = {
        {"straße", "STRASSE"}, {"ärger", "ÄRGER"}, {"abc", "ABC"}, {"ǆ", "Ǆ"}, {"ﬁ", "FI"},
        {"жук", "ЖУК"},       {"日本", "日本"},   {"", ""},
    };
    for (const Case &c : cases) {
        // Lengths are byte counts of the expected UTF-8 and never include the NUL; the room buffer
        // adds one byte for it.
        const int length = static_cast<int>(strlen(c.upper));
        // A null output with size 0 is accepted and only measures the result.
        EXPECT_EQ(SLIBUnicodeUTF8StrUpper(c.text, nullptr, 0), length) << c.text;

        GuardedBuffer room(length + 1);
        EXPECT_EQ(SLIBUnicodeUTF8StrUpper(c.text, room.data(), room.size), length) << c.text;
        EXPECT_STREQ(room.data(), c.upper);
        EXPECT_TRUE(room.guards_intact());

        if (length > 0) {
            // A buffer of exactly the result length has no room for the NUL.
            GuardedBuffer exact(length);
            EXPECT_EQ(SLIBUnicodeUTF8StrUpper(c.text, exact.data(), exact.size), length) << c.text;
            // When the result does not fit, the needed length is still returned, but the buffer is
            // left as an empty string rather than a truncated one. The intact guards show that the
            // NUL was written inside the buffer.
            EXPECT_STREQ(exact.data(), "");
            EXPECT_TRUE(exact.guards_intact());
        }
    }
}

// Every refusal returns -1. Argument faults (null text, negative size, or a null buffer with a
// non-zero size) set ERR_BAD_PARAMETER, and text that is not valid UTF-8 sets ERR_SYSTEM.
TEST(UnicodeUTF8StrUpper, BadArgumentsAndInvalidUTF8)
{
    char out[16];
    struct Case {
        const char *text;
        char *out;
        int size;
        int code;
    };
    const Case cases[] = {
        {nullptr, out, sizeof out, ERR_BAD_PARAMETER},
        {"a", out, -1, ERR_BAD_PARAMETER},
        {"a", nullptr, 4, ERR_BAD_PARAMETER},
        {"\xC3", out, sizeof out, ERR_SYSTEM},         // truncated sequence
        {"a\xFF" "b", out, sizeof out, ERR_SYSTEM},     // byte never valid in UTF-8
        {"\xED\xA0\x80", out, sizeof out, ERR_SYSTEM}, // encoded surrogate
        {"\xC0\xAF", out, sizeof out, ERR_SYSTEM},     // overlong
    };
    for (const Case &c : cases) {
        // Cleared before each call so that a code left by an earlier case cannot satisfy the
        // check.
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBUnicodeUTF8StrUpper(c.text, c.out, c.size), -1);
        EXPECT_EQ(SLIBErrorGet(), c.code);
    }
}

// The UTF-16 variant takes the buffer by address, with its capacity in UChar units. When the
// result and its NUL need more room, it replaces the buffer with a larger one and writes the new
// pointer back through the argument. The caller releases whichever pointer it ends up holding with
// free.
TEST(UnicodeUTF16StrUpper, GrowsATooSmallBufferAndHandsItBack)
{
    const UChar text[] = {u's', u't', u'r', u'a', u'\u00DF', u'e', 0};
    auto *buffer = static_cast<UChar *>(malloc(sizeof(UChar)));
    ASSERT_NE(buffer, nullptr);
    // A capacity of 1 cannot hold the 7 units of STRASSE plus a NUL, so the buffer must grow to at
    // least 8 units. The returned length excludes the NUL, which sits at index 7.
    const int length = SLIBUnicodeUTF16StrUpper(text, &buffer, 1);
    ASSERT_EQ(length, 7);
    EXPECT_EQ(std::u16string(buffer, 7), u"STRASSE");
    EXPECT_EQ(buffer[7], 0);
    free(buffer);

    // A result that fills the buffer exactly is regrown so that it keeps its NUL.
    buffer = static_cast<UChar *>(malloc(3 * sizeof(UChar)));
    ASSERT_NE(buffer, nullptr);
    const UChar abc[] = {u'a', u'b', u'c', 0};
    // The capacity of 3 equals the result length and leaves no room for the NUL. Unlike the UTF-8
    // variant, which would return an empty string here, this call grows the buffer and returns the
    // full text.
    EXPECT_EQ(SLIBUnicodeUTF16StrUpper(abc, &buffer, 3), 3);
    EXPECT_EQ(std::u16string(buffer), u"ABC");
    free(buffer);
}

// Null text, a null address and an address holding a null pointer each give -1, and so does a
// capacity of 0, which is checked to set ERR_BAD_PARAMETER.
TEST(UnicodeUTF16StrUpper, BadArguments)
{
    const UChar text[] = {u'a', 0};
    UChar *buffer = static_cast<UChar *>(malloc(4 * sizeof(UChar)));
    UChar *none = nullptr;
    EXPECT_EQ(SLIBUnicodeUTF16StrUpper(nullptr, &buffer, 4), -1);
    EXPECT_EQ(SLIBUnicodeUTF16StrUpper(text, nullptr, 4), -1);
    EXPECT_EQ(SLIBUnicodeUTF16StrUpper(text, &none, 4), -1);
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBUnicodeUTF16StrUpper(text, &buffer, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    free(buffer);
}

// Results are exactly -1, 0 or 1, and comparison folds full case, so "straße" equals "STRASSE"
// even though their lengths differ. "b" sorting after "Ä" shows that the order is not a plain byte
// comparison, because the UTF-8 bytes of Ä are above the byte of b.
TEST(UnicodeUTF8StrCaseCmp, OrdersWithoutRegardToCase)
{
    struct Case {
        const char *a;
        const char *b;
        int order;
    };
    const Case cases[] = {
        {"Ärger", "ärger", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ADMIN", "admin", 0},
        {"straße", "STRASSE", 0}, {"", "", 0}, {"", "a", -1}, {"b", "Ä", 1}, {"жук", "ЖУК", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SLIBUnicodeUTF8StrCaseCmp(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// Errors return -2, which lies outside the -1 to 1 range of real results. Null arguments set
// ERR_BAD_PARAMETER, and an incomplete multibyte sequence sets ERR_SYSTEM.
TEST(UnicodeUTF8StrCaseCmp, ErrorsGiveMinusTwo)
{
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBUnicodeUTF8StrCaseCmp(nullptr, "a"), -2);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBUnicodeUTF8StrCaseCmp("a", nullptr), -2);
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBUnicodeUTF8StrCaseCmp("a", "\xE3\x81"), -2);
    EXPECT_EQ(SLIBErrorGet(), ERR_SYSTEM);
}

TEST(UnicodeUTF8StrCountChar, CountsCodePoints)
{
    struct Case {
        const char *text;
        int count;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"straße", 6}, {"日本語のなまえです日本語のなまえ", 16},
        {"😀a", 2}, // outside the basic plane: one code point, two UTF-16 units
    };
    for (const Case &c : cases)
        EXPECT_EQ(SLIBUnicodeUTF8StrCountChar(c.text), c.count) << c.text;

    // The size assertion confirms that each of the 15 characters takes three bytes, so the count
    // of 15 is clearly a code point count and not a byte count.
    const std::string fifteen = "あいうえおかきくけこさしすせそ";
    ASSERT_EQ(fifteen.size(), 45u);
    EXPECT_EQ(SLIBUnicodeUTF8StrCountChar(fifteen.c_str()), 15);

    // Null text gives -1 with ERR_BAD_PARAMETER, and a stray continuation byte gives -1 with
    // ERR_SYSTEM.
    SLIBErrorSetCode(0);
    EXPECT_EQ(SLIBUnicodeUTF8StrCountChar(nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBUnicodeUTF8StrCountChar("ab\x80"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_SYSTEM);
}

// locale starts as "unset" so that the check proves the call overwrote it. Both with no force
// argument and with force set to 1, the call returns 1 and yields an empty locale name.
TEST(UnicodeGetLocale, RootLocaleIsAccepted)
{
    const char *locale = "unset";
    EXPECT_EQ(SLIBUnicodeGetLocale(nullptr, &locale), 1);
    EXPECT_STREQ(locale, "");
    int force = 1;
    locale = "unset";
    EXPECT_EQ(SLIBUnicodeGetLocale(&force, &locale), 1);
    EXPECT_STREQ(locale, "");
}

// A second call returns the same pointer, so the collator is opened once and then shared.
TEST(UnicodeOpenCollator, IsOpenedOnceAndKept)
{
    UCollator *collator = SLIBUnicodeOpenCollator();
    ASSERT_NE(collator, nullptr);
    EXPECT_EQ(SLIBUnicodeOpenCollator(), collator);
}

// Valid indexes run from 0 to SLIB_CONVERTER_COUNT - 1, and each converter must be reused on a
// second call. Below the range, at the count itself and far beyond it, the call returns null with
// ERR_BAD_PARAMETER.
TEST(UnicodeOpenConvertor, EveryIndexOpensAndIsCached)
{
    for (int index = 0; index < SLIB_CONVERTER_COUNT; ++index) {
        UConverter *converter = SLIBUnicodeOpenConvertor(index);
        ASSERT_NE(converter, nullptr) << index;
        EXPECT_EQ(SLIBUnicodeOpenConvertor(index), converter) << index;
    }
    for (int index : {-1, int{SLIB_CONVERTER_COUNT}, 1000}) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBUnicodeOpenConvertor(index), nullptr);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

// Each case converts one character and compares the hex of the output with the expected bytes. The
// 8-byte buffer is enough for any single character here plus its NUL.
TEST(UnicodeStrUTF8ToCP, EachConverterIndexIsItsLanguagesCodePage)
{
    struct Case {
        int index;
        const char *text;
        const char *bytes; // hex
    };
    const Case cases[] = {
        {0, "Ä", "c384"},  // UTF-8: the text itself
        {2, "Ä", "8e"},    // DOS Latin US (437)
        {3, "Ω", "97"},    // DOS Greek (737)
        {4, "Ä", "8e"},    // DOS Latin 1 (850)
        {5, "Ł", "9d"},    // DOS Latin 2 (852)
        {6, "ş", "9f"},    // DOS Turkish (857)
        {7, "Þ", "8d"},    // DOS Icelandic (861)
        {8, "Ж", "86"},    // DOS Cyrillic (866)
        {9, "あ", "82a0"}, // Shift_JIS (932)
        {10, "中", "d6d0"}, // GBK (936)
        {11, "한", "c7d1"}, // Unified Hangul (949)
        {12, "中", "a4a4"}, // Big5 (950)
        {13, "Ł", "a3"},   // Windows-1250
        {14, "Ж", "c6"},   // Windows-1251
        {15, "Ä", "c4"},   // Windows-1252
        {16, "Ω", "d9"},   // Windows-1253
        {17, "ş", "fe"},   // Windows-1254
        {18, "€", "db"},   // Mac Roman with the euro
        {19, "Ω", "bf"},   // Mac Greek
        {20, "Ä", "80"},  {21, "Ä", "80"},
        {22, "ş", "df"},   // Mac Turkish
        {23, "Ä", "80"},
        {24, "Ж", "86"},   // Mac Cyrillic
        {25, "あ", "82a0"}, {26, "中", "d6d0"}, {27, "한", "c7d1"}, {28, "中", "a4a4"},
        {29, "Ä", "80"},  {30, "Ж", "86"},  {31, "Ä", "80"},  {32, "Ω", "bf"}, {33, "ş", "df"},
    };
    for (const Case &c : cases) {
        // The hex text has two digits per byte, so "c384" means a 2-byte result.
        const int length = static_cast<int>(strlen(c.bytes) / 2);
        GuardedBuffer out(8);
        ASSERT_EQ(SLIBUnicodeStrUTF8ToCP(c.index, c.text, out.data(), out.size), length) << c.index;
        EXPECT_EQ(hex(out.data(), length), c.bytes) << c.index;
        // The converted bytes are followed directly by a NUL.
        EXPECT_EQ(out.data()[length], '\0');
        EXPECT_TRUE(out.guards_intact());
    }
}

// Converting "a" with the UTF-16 converter yields 4 bytes: a 2-byte byte order mark and then the
// 2-byte unit. Either byte order is accepted.
TEST(UnicodeStrUTF8ToCP, UTF16CarriesItsByteOrderMark)
{
    char out[16];
    ASSERT_EQ(SLIBUnicodeStrUTF8ToCP(SLIB_CONVERTER_UTF16, "a", out, sizeof out), 4);
    const std::string bom = hex(out, 2);
    EXPECT_TRUE(bom == "fffe" || bom == "feff") << bom;
}

// The same copy rule as SLIBUnicodeUTF8StrUpper applies: a null buffer of size 0 measures the
// result, and a buffer of exactly the result length gets an empty string while the needed length
// is still returned. Index 0 (UTF-8) follows the rule as well.
TEST(UnicodeStrUTF8ToCP, CopyRuleAndBadArguments)
{
    // "Straße" is 6 bytes in Windows-1252.
    EXPECT_EQ(SLIBUnicodeStrUTF8ToCP(15, "Straße", nullptr, 0), 6);
    GuardedBuffer exact(6);
    EXPECT_EQ(SLIBUnicodeStrUTF8ToCP(15, "Straße", exact.data(), exact.size), 6);
    EXPECT_STREQ(exact.data(), "");
    EXPECT_TRUE(exact.guards_intact());
    GuardedBuffer utf8_exact(3);
    EXPECT_EQ(SLIBUnicodeStrUTF8ToCP(0, "abc", utf8_exact.data(), utf8_exact.size), 3);
    EXPECT_STREQ(utf8_exact.data(), "");
    EXPECT_TRUE(utf8_exact.guards_intact());

    char out[8];
    struct Case {
        int index;
        const char *text;
        char *out;
        int size;
        int code;
    };
    // Index 34 is refused as a bad parameter. An incomplete sequence followed by '(' is invalid
    // UTF-8 and gives ERR_SYSTEM.
    const Case cases[] = {
        {15, nullptr, out, 8, ERR_BAD_PARAMETER}, {15, "a", out, -1, ERR_BAD_PARAMETER},
        {15, "a", nullptr, 8, ERR_BAD_PARAMETER}, {34, "a", out, 8, ERR_BAD_PARAMETER},
        {15, "\xC3(", out, 8, ERR_SYSTEM},
    };
    for (const Case &c : cases) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBUnicodeStrUTF8ToCP(c.index, c.text, c.out, c.size), -1);
        EXPECT_EQ(SLIBErrorGet(), c.code);
    }
}

// Maps a kind and a language code to a converter index, matching the code without regard to case.
// Against the conversion table above, kind 1 picks the Windows pages (rus 14, enu 15, plk 13, trk
// 17) and kind 2 the DOS pages (rus 8, enu 2, plk 5, trk 6). Kind 4 gives the same index as kind 1
// for rus, and "utf8" gives 0 for kinds 1 to 3. Unknown, empty and two-letter codes give -1.
TEST(UnicodeCodePageValueParse, LanguageTable)
{
    struct Case {
        int kind;
        const char *code;
        int index;
    };
    const Case cases[] = {
        {3, "ENU", 31}, {2, "rus", 8},  {1, "rus", 14}, {4, "rus", 14}, {3, "rus", 30},
        {1, "enu", 15}, {2, "enu", 2},  {2, "GER", 4},  {1, "plk", 13}, {2, "plk", 5},
        {1, "trk", 17}, {2, "trk", 6},  {3, "trk", 33}, {1, "jpn", 9},  {3, "jpn", 25},
        {1, "cht", 12}, {1, "chs", 10}, {1, "krn", 11}, {2, "csy", 5},  {1, "utf8", 0},
        {2, "utf8", 0}, {3, "utf8", 0}, {1, "xyz", -1}, {1, "", -1},    {1, "en", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SLIBUnicodeCodePageValueParse(c.kind, c.code), c.index) << c.kind << " " << c.code;
}

// Bad kinds and a null code each log one syslog line, so the calls run in a sandbox whose syslog
// can be read back. The test is skipped when no sandbox can be set up.
TEST(UnicodeCodePageValueParse, BadKindOrCodeIsLogged)
{
    if (const char *problem = storalis::test::Sandbox::setup_problem())
        GTEST_SKIP() << "no sandbox: " << problem;
    storalis::test::Sandbox sandbox;
    const storalis::test::RunResult result = sandbox.call([] {
        for (int kind : {0, 5, -1}) {
            SLIBErrorSetCode(0);
            EXPECT_EQ(SLIBUnicodeCodePageValueParse(kind, "enu"), -1);
            EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        }
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBUnicodeCodePageValueParse(1, nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        return 0;
    });
    EXPECT_TRUE(result.ok()) << result;
    const std::vector<std::string> lines = sandbox.syslog_messages();
    // Expected endings in call order: kinds 0, 5 and -1, then kind 1 with the null code. Each line
    // starts with the source file name and a colon.
    const char *const kinds[] = {"(0).", "(5).", "(-1).", "(1)."};
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("unicode_code_page_value_parse.cpp:", 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(std::string(" Bad parameter ") + kinds[i])) << lines[i];
    }
}

TEST(Unicode, ArbitraryBytesNeverReachOutsideTheBuffers)
{
    // The fixed seed makes all 2000 rounds repeat exactly. Each round joins 0 to 7 pieces, mixing
    // valid characters with lone lead bytes, continuation bytes and invalid bytes, and uses a
    // buffer of 0 to 11 bytes.
    std::mt19937 random(11);
    const char pieces[][5] = {"a", "\xC3", "\xA4", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xFF", "\xED\xA0\x80", "\xDF", "Z"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        const int size = static_cast<int>(random() % 12);
        GuardedBuffer upper(size);
        const int length = SLIBUnicodeUTF8StrUpper(text.c_str(), upper.data(), size);
        EXPECT_GE(length, -1);
        // Only when the result fits (length below size) must the buffer hold exactly that many
        // bytes before its NUL; otherwise only the guards are checked.
        if (length >= 0 && length < size) {
            EXPECT_EQ(static_cast<int>(strlen(upper.data())), length);
        }
        EXPECT_TRUE(upper.guards_intact()) << text;

        GuardedBuffer page(size);
        const int index = static_cast<int>(random() % SLIB_CONVERTER_COUNT);
        EXPECT_GE(SLIBUnicodeStrUTF8ToCP(index, text.c_str(), page.data(), size), -1);
        EXPECT_TRUE(page.guards_intact()) << text;

        const int count = SLIBUnicodeUTF8StrCountChar(text.c_str());
        // A code point takes at least one byte, so the count can never exceed the byte length; a
        // -1 count also passes this check.
        EXPECT_LE(count, static_cast<int>(text.size()));
        const int order = SLIBUnicodeUTF8StrCaseCmp(text.c_str(), "a");
        EXPECT_TRUE(order >= -2 && order <= 1);
        // Counting and comparison must agree on which texts are valid UTF-8: a count of -1 goes
        // with a comparison of -2, and with nothing else.
        EXPECT_EQ(count < 0, order == -2) << "both refuse exactly the texts that are not UTF-8";
    }
}

} // namespace
