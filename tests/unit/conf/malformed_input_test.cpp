// Every reader and writer on malformed files: no read past the input, no write past a caller's
// buffer (checked with guard bytes and the sanitizers), and results that still hold.
#include <random>

#include <sdk/conf.h>

#include "conf_fixture.h"
#include "hash_fixture.h"

namespace {

using conf_test::ConfFileTest;
using namespace std::string_literals;

// Deterministic text made of the characters that matter to the parsers.
std::string malformed_text(unsigned seed)
{
    // The NUL byte is part of the alphabet, so files can hold embedded zero bytes. '=', '\n' and
    // ']' appear twice and are drawn twice as often.
    static const std::string alphabet = "k=#;[] \t\r\n\"\vab=\n]"s + '\0';
    // Each seed always gives the same text, so a failure reported with its seed can be replayed.
    std::mt19937 engine(seed);
    std::string text;
    int lines = static_cast<int>(engine() % 40);
    for (int i = 0; i < lines; ++i) {
        // About one line in 17 is 5000 to 7999 bytes long. The others are 0 to 39 bytes.
        size_t length = engine() % 17 == 0 ? 5000 + engine() % 3000 : engine() % 40;
        for (size_t j = 0; j < length; ++j)
            text += alphabet[engine() % alphabet.size()];
        // One line in five gets no line feed, so it runs into the next line, or the file ends
        // without one.
        if (engine() % 5 != 0)
            text += '\n';
    }
    return text;
}

constexpr unsigned rounds = 60;
constexpr char guard = '\x5a';

// A small caller buffer followed by guard bytes.
struct GuardedBuffer {
    // The vector holds size usable bytes plus 16 more, all filled with guard. intact() checks only
    // the bytes from index size onward.
    explicit GuardedBuffer(int usable) : size(usable), bytes(static_cast<size_t>(usable) + 16, guard) {}
    bool intact() const
    {
        return std::all_of(bytes.begin() + size, bytes.end(), [](char c) { return c == guard; });
    }
    int size;
    std::vector<char> bytes;
};

TEST_F(ConfFileTest, ReadersStayInBounds)
{
    for (unsigned seed = 0; seed < rounds; ++seed) {
        given(malformed_text(seed));
        for (int size : {1, 2, 5, 64}) {
            GuardedBuffer value(size);
            // seed % 2 alternates the last argument between 0 and 1 across rounds.
            int result = SLIBFileGetKeyValue(path().c_str(), "k", value.bytes.data(), size, seed % 2);
            EXPECT_TRUE(value.intact()) << seed;
            // A positive result is read as a length that counts the terminator, as "set" gives 4
            // below. So it is at most size, and byte result - 1 is the NUL.
            if (result > 0) {
                EXPECT_LE(result, size);
                EXPECT_EQ(value.bytes[static_cast<size_t>(result) - 1], '\0');
            }
            GuardedBuffer line(size);
            result = SLIBFileGetLine(path().c_str(), "k", line.bytes.data(), size, seed % 2);
            EXPECT_TRUE(line.intact()) << seed;
            EXPECT_LE(result, size);
        }
        conf_test::Hash keys;
        // Only a negative result or a memory fault fails these calls. The shape of the random text
        // decides how many keys or entries come back.
        EXPECT_GE(SLIBFileGetKeys(path().c_str(), nullptr, keys.address(), "="), 0);
        conf_test::Hash section;
        EXPECT_GE(SLIBFileGetSection(path().c_str(), "", section.address()), 0);
        conf_test::List names;
        // The result is left unchecked because an overlong header makes SLIBFileEnumSection return
        // -1. Only staying in bounds is checked.
        SLIBFileEnumSection(path().c_str(), names.address());
    }
}

TEST_F(ConfFileTest, WritersKeepTheirPromises)
{
    for (unsigned seed = 0; seed < rounds; ++seed) {
        const std::string before = malformed_text(seed);
        given(before);
        // Setting "k" must succeed whatever the text holds. The read with SLIB_KEY_LAST must then
        // return "set", 4 bytes with its terminator.
        ASSERT_EQ(SLIBFileSetKeyValue(path().c_str(), "k", "set", nullptr), 1) << seed;
        char value[8];
        EXPECT_EQ(SLIBFileGetKeyValue(path().c_str(), "k", value, sizeof value, SLIB_KEY_LAST), 4) << seed;
        EXPECT_STREQ(value, "set");

        given(before);
        conf_test::Hash set{{"k", "many"}, {"b", "2"}};
        // At least the two keys set must be counted. "b" then reads back as "2", 2 bytes with its
        // terminator.
        EXPECT_GE(SLIBFileSetKeys(path().c_str(), set.get(), nullptr, nullptr), 2) << seed;
        EXPECT_EQ(SLIBFileGetKeyValue(path().c_str(), "b", value, sizeof value, 0), 2) << seed;

        given(before);
        std::string expected;
        // Builds the expected text by replacing each 'k' from left to right. For "akb", it appends
        // "a", then "KEY", then "b" once find returns npos.
        for (size_t at = 0, next; at <= before.size(); at = next + 1) {
            next = before.find('k', at);
            expected += before.substr(at, next == std::string::npos ? std::string::npos : next - at);
            if (next == std::string::npos)
                break;
            expected += "KEY";
        }
        int replaced = SLIBFileReplaceSubStr(path().c_str(), "k", "KEY");
        // When nothing is reported replaced, the file must be byte for byte what it was.
        EXPECT_EQ(contents(), replaced > 0 ? expected : before) << seed;

        given(before);
        // With a null anchor and 0, "first" becomes the very first line, ahead of the whole random
        // text.
        EXPECT_GE(SLIBFileAddLine(path().c_str(), nullptr, "first", 0), 1);
        EXPECT_EQ(contents(), "first\n" + before) << seed;

        given(before);
        conf_test::Hash entries{{"x", "1"}};
        // A section named "]" must not make SLIBFileModifySection fail, whatever the text holds.
        EXPECT_GE(SLIBFileModifySection(path().c_str(), "]", nullptr, entries.get(), 1, nullptr), 0) << seed;
    }
    // After every rewrite of every round, no temporary file may remain.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

} // namespace
