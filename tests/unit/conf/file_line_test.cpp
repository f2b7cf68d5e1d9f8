// Matching, fetching, replacing and inserting lines of line-oriented files.
#include <sdk/conf.h>

#include "conf_fixture.h"

namespace {

using conf_test::ConfFileTest;

// One row of the matcher table: a line, a pattern, the SLIB_LINE_* flags, and 1 for a match or 0
// otherwise.
struct MatchCase {
    const char *name;
    const char *line;
    const char *pattern;
    int flags;
    int result;
};

// There is no file fixture here, because SLIBFileLineMatch works on a string in memory.
class LineMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LineMatchTest, Matches)
{
    const MatchCase &c = GetParam();
    EXPECT_EQ(SLIBFileLineMatch(c.line, c.pattern, c.flags), c.result);
}

// The default is a substring match, and an empty pattern matches any line. PREFIX wins when both
// PREFIX and SUFFIX are set. SUFFIX ignores one trailing line feed. Lines starting with '#' or ';'
// never match, even against a pattern that starts with '#'. NOCASE also folds "ü" and "ß" to "Ü"
// and "SS". Negative flags and null arguments give 0.
INSTANTIATE_TEST_SUITE_P(
    Flags, LineMatchTest,
    ::testing::Values(MatchCase{"substring", "smmsp:x:102:\n", "x:102", 0, 1},
                      MatchCase{"substring_absent", "smmsp:x:102:\n", "x:103", 0, 0},
                      MatchCase{"empty_pattern", "abc\n", "", 0, 1},
                      MatchCase{"prefix", "smmsp:x:102:\n", "smmsp:", SLIB_LINE_PREFIX, 1},
                      MatchCase{"prefix_not_at_start", "xsmmsp:x:102:\n", "smmsp:", SLIB_LINE_PREFIX, 0},
                      MatchCase{"prefix_wins_over_suffix", "abc:def\n", "abc", SLIB_LINE_PREFIX | SLIB_LINE_SUFFIX, 1},
                      MatchCase{"suffix_with_line_feed", "abc:def\n", "def", SLIB_LINE_SUFFIX, 1},
                      MatchCase{"suffix_without_line_feed", "abc:def", "def", SLIB_LINE_SUFFIX, 1},
                      MatchCase{"suffix_not_at_end", "abc:def:\n", "def", SLIB_LINE_SUFFIX, 0},
                      MatchCase{"suffix_longer_than_line", "ef\n", "abcdef", SLIB_LINE_SUFFIX, 0},
                      MatchCase{"hash_comment", "#smmsp:x:102:\n", "smmsp:", 0, 0},
                      MatchCase{"hash_comment_prefix", "#smmsp:x:102:\n", "#smmsp:", SLIB_LINE_PREFIX, 0},
                      MatchCase{"semicolon_comment", ";abc\n", "abc", SLIB_LINE_SUFFIX, 0},
                      MatchCase{"case_differs", "Admin:x\n", "admin", SLIB_LINE_PREFIX, 0},
                      MatchCase{"ignoring_case", "Admin:x\n", "aDMIN", SLIB_LINE_PREFIX | SLIB_LINE_NOCASE, 1},
                      MatchCase{"ignoring_case_utf8", "Grüße\n", "GRÜSSE", SLIB_LINE_SUFFIX | SLIB_LINE_NOCASE, 1},
                      MatchCase{"negative_flags", "abc", "a", -1, 0},
                      MatchCase{"null_line", nullptr, "a", 0, 0},
                      MatchCase{"null_pattern", "abc", nullptr, 0, 0}),
    conf_test::CaseName());

// Key matching uses the reader's key rules. The key is trimmed and unquoted, must be followed by
// '=' and must equal the whole key, so "kk" does not match "k". Comment lines never match.
TEST(LineKeyMatch, UsesKeyRules)
{
    struct Case {
        const char *line;
        const char *key;
        int result;
    } cases[] = {
        {"  k = v\n", "k", 1}, {"k=v", "k", 1},        {"kk=v", "k", 0},  {"#k=v", "k", 0},     {";k=v", ";k", 0},
        {"k\n", "k", 0},       {"\"k\"=v", "k", 1},    {nullptr, "k", 0}, {"k=v", nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SLIBFileLineKeyMatch(c.line, c.key), c.result) << (c.line ? c.line : "NULL");
}

// The commented smmsp line must be skipped in favour of the one with 102, and the last line has no
// line feed.
const char *const group_file = "root:x:0:\n#smmsp:x:101:\nsmmsp:x:102:\nusers:x:100:a,b\nlast:x:9:";

// The result is the line length plus the NUL, e.g. "smmsp:x:102:" (12) gives 13. The first match
// is the default, and SLIB_LINE_LAST takes the final one. The open last line is returned like the
// others.
TEST_F(ConfFileTest, GetLineReturnsLineWithoutLineFeed)
{
    given(group_file);
    char buf[64];
    struct Case {
        const char *pattern;
        int flags;
        int result;
        const char *line;
    } cases[] = {
        {"smmsp:", SLIB_LINE_PREFIX, 13, "smmsp:x:102:"},
        {":x:", 0, 10, "root:x:0:"},
        {":x:", SLIB_LINE_LAST, 10, "last:x:9:"},
        {"x:9:", SLIB_LINE_SUFFIX, 10, "last:x:9:"},
        {"100:a,b", SLIB_LINE_SUFFIX, 16, "users:x:100:a,b"},
    };
    for (const Case &c : cases) {
        // The buffer is refilled with 'X' before each call so that EXPECT_STREQ fails if the line
        // was not terminated.
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(SLIBFileGetLine(path().c_str(), c.pattern, buf, sizeof buf, c.flags), c.result) << c.pattern;
        EXPECT_STREQ(buf, c.line);
    }
}

// No match returns 0 with ERR_NOT_FOUND. The users line needs 16 bytes, so the 8-byte buffer is
// refused. Unlike the key reader, size 0 counts as a bad argument here.
TEST_F(ConfFileTest, GetLineFailures)
{
    given(group_file);
    const std::string file = path();
    char buf[8];
    EXPECT_EQ(SLIBFileGetLine(file.c_str(), "nobody", buf, sizeof buf, 0), 0);
    EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
    EXPECT_EQ(SLIBFileGetLine(file.c_str(), "users", buf, sizeof buf, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(SLIBFileGetLine(dir_.file("missing").c_str(), "a", buf, sizeof buf, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    struct Case {
        const char *path;
        const char *pattern;
        char *buf;
        int size;
        int flags;
    } bad[] = {
        {nullptr, "a", buf, 8, 0}, {file.c_str(), nullptr, buf, 8, 0}, {file.c_str(), "a", nullptr, 8, 0},
        {file.c_str(), "a", buf, 0, 0}, {file.c_str(), "a", buf, 8, -1},
    };
    for (const Case &c : bad) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileGetLine(c.path, c.pattern, c.buf, c.size, c.flags), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

// Row shared by SetLine and AddLine. For SetLine a null text deletes the matched line, and for
// AddLine a null pattern places the text at the top or bottom.
struct EditCase {
    const char *name;
    std::string before;
    const char *pattern;
    const char *text;
    int flags;
    int result;
    std::string after;
};

class SetLineTest : public ConfFileTest, public ::testing::WithParamInterface<EditCase> {};

// Each edit must leave file.conf as the only name in the directory.
TEST_P(SetLineTest, Rewrites)
{
    const EditCase &c = GetParam();
    given(c.before);
    EXPECT_EQ(SLIBFileSetLine(path().c_str(), c.pattern, c.text, c.flags), c.result);
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// The first match is replaced or deleted unless SLIB_LINE_LAST is set. An open last line that is
// replaced gets a line feed. No match returns 0, and a text holding '\n' or '\r' returns -1, with
// the file unchanged in both cases.
INSTANTIATE_TEST_SUITE_P(
    Lines, SetLineTest,
    ::testing::Values(EditCase{"replace_first", "a:1\nb:2\na:3\n", "a:", "a:9", SLIB_LINE_PREFIX, 1, "a:9\nb:2\na:3\n"},
                      EditCase{"replace_last", "a:1\nb:2\na:3\n", "a:", "a:9", SLIB_LINE_LAST, 1, "a:1\nb:2\na:9\n"},
                      EditCase{"delete_first", "a:1\nb:2\na:3\n", "a:", nullptr, 0, 1, "b:2\na:3\n"},
                      EditCase{"delete_last", "a:1\nb:2\na:3\n", "a:", nullptr, SLIB_LINE_LAST, 1, "a:1\nb:2\n"},
                      EditCase{"replace_open_last_line", "a:1\nb:2", "b:", "b:3", 0, 1, "a:1\nb:3\n"},
                      EditCase{"comment_never_matches", "#a:1\n", "a:", "x", 0, 0, "#a:1\n"},
                      EditCase{"no_match", "a:1\n", "z", "x", 0, 0, "a:1\n"},
                      // one line is written as one line: a text that would add another is refused
                      EditCase{"line_feed_refused", "a:1\n", "a:", "a:9\nroot::0:0::/:/bin/sh", 0, -1, "a:1\n"},
                      EditCase{"carriage_return_refused", "a:1\n", "a:", "a:9\r", 0, -1, "a:1\n"}),
    conf_test::CaseName());

// A missing file is created with the text as its only line, even though no line could match "a",
// and the call returns 1.
TEST_F(ConfFileTest, SetLineCreatesMissingFile)
{
    EXPECT_EQ(SLIBFileSetLine(path().c_str(), "a", "new line", 0), 1);
    EXPECT_EQ(contents(), "new line\n");
}

class AddLineTest : public ConfFileTest, public ::testing::WithParamInterface<EditCase> {};

// Each insertion must keep the 0640 mode and leave no other name in the directory.
TEST_P(AddLineTest, Inserts)
{
    const EditCase &c = GetParam();
    given(c.before, 0640);
    EXPECT_EQ(SLIBFileAddLine(path().c_str(), c.pattern, c.text, c.flags), c.result);
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(conf_test::file_mode(path()), 0640u);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// Without a pattern the text goes to the top, or to the bottom with SLIB_LINE_AFTER. With a
// pattern it goes before the first match, or after it with AFTER, and LAST picks the final match.
// An open final line gets a line feed before the new one. No match returns 0, and '\n' or '\r' in
// the text returns -1.
INSTANTIATE_TEST_SUITE_P(
    Lines, AddLineTest,
    ::testing::Values(EditCase{"top", "a\nb\n", nullptr, "n", 0, 1, "n\na\nb\n"},
                      EditCase{"bottom", "a\nb\n", nullptr, "n", SLIB_LINE_AFTER, 1, "a\nb\nn\n"},
                      EditCase{"bottom_after_open_line", "a\nb", nullptr, "n", SLIB_LINE_AFTER, 1, "a\nb\nn\n"},
                      EditCase{"bottom_of_empty", "", nullptr, "n", SLIB_LINE_AFTER, 1, "n\n"},
                      EditCase{"top_of_empty", "", nullptr, "n", 0, 1, "n\n"},
                      EditCase{"before_match", "a\nb\nb\n", "b", "n", 0, 1, "a\nn\nb\nb\n"},
                      EditCase{"after_first_match", "a\nb\nb\n", "b", "n", SLIB_LINE_AFTER, 1, "a\nb\nn\nb\n"},
                      EditCase{"after_last_match", "b\na\nb", "b", "n", SLIB_LINE_AFTER | SLIB_LINE_LAST, 1,
                               "b\na\nb\nn\n"},
                      EditCase{"before_last_match", "b\na\nb\n", "b", "n", SLIB_LINE_LAST, 1, "b\na\nn\nb\n"},
                      EditCase{"no_match", "a\n", "z", "n", 0, 0, "a\n"},
                      EditCase{"line_feed_refused", "a\n", nullptr, "n\nroot::0:0::/:/bin/sh", 0, -1, "a\n"},
                      EditCase{"carriage_return_refused", "a\n", "a", "n\r", SLIB_LINE_AFTER, -1, "a\n"}),
    conf_test::CaseName());

// A missing file is created with the new line, even though the pattern "a" cannot match anything.
TEST_F(ConfFileTest, AddLineCreatesMissingFile)
{
    EXPECT_EQ(SLIBFileAddLine(path().c_str(), "a", "new line", SLIB_LINE_AFTER), 1);
    EXPECT_EQ(contents(), "new line\n");
}

// Matches are replaced left to right without overlap, and the result counts them. "aaaa\naa" holds
// three "aa" and becomes "bb\nb". "aaa" holds only one and becomes "aa", because the replaced text
// is not scanned again. An empty new text deletes the match, and an empty old text is refused.
TEST_F(ConfFileTest, ReplaceSubStr)
{
    struct Case {
        const char *before;
        const char *old_text;
        const char *new_text;
        int result;
        const char *after;
    } cases[] = {
        {"uam list = uams_guest.so uams_guest.so\nx\n", "uams_guest.so", "uams_noguest.so", 2,
         "uam list = uams_noguest.so uams_noguest.so\nx\n"},
        {"aaaa\naa", "aa", "b", 3, "bb\nb"},
        {"aaa\n", "aa", "a", 1, "aa\n"},
        {"abc\n", "x", "y", 0, "abc\n"},
        {"abc\n", "b", "", 1, "ac\n"},
    };
    for (const Case &c : cases) {
        given(c.before);
        // The error code is cleared so a zero result can be tied to ERR_NOT_FOUND from this call.
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileReplaceSubStr(path().c_str(), c.old_text, c.new_text), c.result) << c.before;
        EXPECT_EQ(contents(), c.after);
        if (c.result == 0) {
            EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
        }
    }
    EXPECT_EQ(SLIBFileReplaceSubStr(path().c_str(), "", "x"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

} // namespace
