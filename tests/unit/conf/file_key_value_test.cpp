// Reading, setting, removing and comparing keys of key=value files.
#include <sys/stat.h>
#include <unistd.h>

#include <sdk/conf.h>

#include "conf_fixture.h"

namespace {

using conf_test::ConfFileTest;
using namespace std::string_literals;

// One row of the read table: the file text, the key and flags to ask for, the expected result and
// the expected value. A positive result is the value's length plus one for its NUL, so "quoted
// value" (12 bytes) gives 13, and 0 means the key was not found.
struct GetCase {
    const char *name;
    std::string content;
    const char *key;
    int flags;
    int result;       // SLIBFileGetKeyValue's result
    std::string value; // when found
};

// Joins the file fixture (given, path, contents) with the parameter row, so each table row runs
// against its own freshly written file.
class GetKeyValueTest : public ConfFileTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetKeyValueTest, ReadsValue)
{
    const GetCase &c = GetParam();
    given(c.content);
    char buf[64];
    // The buffer is filled with 'X' first, so a value the call left unterminated would not compare
    // equal by accident against leftover zero bytes.
    std::memset(buf, 'X', sizeof buf);
    int result = SLIBFileGetKeyValue(path().c_str(), c.key, buf, sizeof buf, c.flags);
    ASSERT_EQ(result, c.result) << c.name;
    // A hit must return exactly the value size plus the NUL. A zero result must also leave
    // ERR_NOT_FOUND as the error code.
    if (result > 0) {
        EXPECT_EQ(std::string(buf), c.value);
        EXPECT_EQ(static_cast<size_t>(result), c.value.size() + 1);
    } else {
        EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
    }
}

// The rows pin down some subtle rules. "k=" counts as absent, but "k= \t " and "k=\"\"" return an
// empty value with result 1. With the default first-wins, an empty first line hides a later "k=2".
// With SLIB_KEY_LAST, a later empty line does not override "k=1". A NUL ends the text of its line,
// and the next line still reads normally.
INSTANTIATE_TEST_SUITE_P(
    Lines, GetKeyValueTest,
    ::testing::Values(
        GetCase{"spaces_and_quotes", "a=1\n  key  =  \"quoted value\"  \nb=2\n", "key", 0, 13, "quoted value"},
        GetCase{"empty_quotes", "k=\"\"\n", "k", 0, 1, ""},
        GetCase{"only_white_space", "k= \t \n", "k", 0, 1, ""},
        GetCase{"nothing_after_equal", "k=\n", "k", 0, 0, ""},
        GetCase{"no_equal", "k\n", "k", 0, 0, ""},
        GetCase{"spaced_comment_sign_is_key", "  #k=1\n", "#k", 0, 2, "1"},
        GetCase{"spaced_comment_sign_not_k", "  #k=1\n", "k", 0, 0, ""},
        GetCase{"hash_comment", "#k=1\n", "#k", 0, 0, ""},
        GetCase{"semicolon_comment", ";k=1\n", ";k", 0, 0, ""},
        GetCase{"value_with_equal", "opts=a=b\n", "opts", 0, 4, "a=b"},
        GetCase{"first_wins", "k=1\nk=22\n", "k", 0, 2, "1"},
        GetCase{"last_wins", "k=1\nk=22\n", "k", SLIB_KEY_LAST, 3, "22"},
        GetCase{"last_keeps_earlier_over_empty", "k=1\nk=\n", "k", SLIB_KEY_LAST, 2, "1"},
        GetCase{"first_empty_is_absent", "k=\nk=2\n", "k", 0, 0, ""},
        GetCase{"case_sensitive", "Key=1\n", "key", 0, 0, ""},
        GetCase{"crlf", "k=v\r\n", "k", 0, 2, "v"},
        GetCase{"no_final_line_feed", "a=1\nk=v", "k", 0, 2, "v"},
        GetCase{"inner_quotes_stay", "k=\"a\"b\"\n", "k", 0, 4, "a\"b"},
        GetCase{"lone_quote_stays", "k=\"a\n", "k", 0, 3, "\"a"},
        GetCase{"vertical_tab_kept", "k=\vv\n", "k", 0, 3, "\vv"},
        GetCase{"nul_ends_line_text", "k=ab\0cd\nx=1\n"s, "k", 0, 3, "ab"},
        GetCase{"after_nul_line", "k=ab\0cd\nx=1\n"s, "x", 0, 2, "1"},
        GetCase{"quoted_key", "\"k\" = v\n", "k", 0, 2, "v"},
        GetCase{"empty_file", "", "k", 0, 0, ""}),
    conf_test::CaseName());

// A null buffer with size 0 only measures the value: 100000 'v' bytes plus the NUL gives 100001.
TEST_F(ConfFileTest, GetKeyValueMeasuresWithoutBuffer)
{
    given("k=" + std::string(100000, 'v') + "\n");
    EXPECT_EQ(SLIBFileGetKeyValue(path().c_str(), "k", nullptr, 0, 0), 100001);
}

// "abcdef" needs 7 bytes with its NUL, so size 6 is refused and size 7 succeeds. buf[6] starts as
// the NUL after "unused", so it stays '\0' only if the refused call wrote nothing there.
TEST_F(ConfFileTest, GetKeyValueRefusesSmallBuffer)
{
    given("k=abcdef\n");
    char buf[8] = "unused";
    EXPECT_EQ(SLIBFileGetKeyValue(path().c_str(), "k", buf, 6, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(buf[6], '\0'); // nothing written past the given size
    EXPECT_EQ(SLIBFileGetKeyValue(path().c_str(), "k", buf, 7, 0), 7);
    EXPECT_STREQ(buf, "abcdef");
}

// Each row breaks exactly one argument: null path, null key, negative flags, null buffer with a
// nonzero size, or negative size.
TEST_F(ConfFileTest, GetKeyValueBadArguments)
{
    given("k=1\n");
    const std::string file = path();
    char buf[4];
    struct Case {
        const char *path;
        const char *key;
        char *buf;
        int size;
        int flags;
    } cases[] = {
        {nullptr, "k", buf, 4, 0}, {file.c_str(), nullptr, buf, 4, 0}, {file.c_str(), "k", buf, 4, -1},
        {file.c_str(), "k", nullptr, 4, 0}, {file.c_str(), "k", buf, -1, 0},
    };
    for (const Case &c : cases) {
        // The error code is cleared before each call, so the ERR_BAD_PARAMETER checked next must
        // come from this call and not an earlier one.
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileGetKeyValue(c.path, c.key, c.buf, c.size, c.flags), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

// A missing file is an error (-1, ERR_OPEN_FAILED), kept apart from a missing key, which returns
// 0.
TEST_F(ConfFileTest, GetKeyValueMissingFile)
{
    char buf[4];
    EXPECT_EQ(SLIBFileGetKeyValue(dir_.file("missing").c_str(), "k", buf, 4, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

// One row of the write table. A null format selects the default, which the rows show writes
// "key=value\n".
struct SetCase {
    const char *name;
    std::string before;
    const char *key;
    const char *value;
    const char *format;
    std::string after;
};

class SetKeyValueTest : public ConfFileTest, public ::testing::WithParamInterface<SetCase> {};

// After each write, file.conf must be the only name in the directory, so no other file may be left
// behind. The error code is streamed into the failure message.
TEST_P(SetKeyValueTest, RewritesFile)
{
    const SetCase &c = GetParam();
    given(c.before);
    ASSERT_EQ(SLIBFileSetKeyValue(path().c_str(), c.key, c.value, c.format), 1) << SLIBErrorGet();
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// Only the text from the '=' onward is rebuilt from the format. The key and its surrounding blanks
// stay as they were, and later lines with the same key are dropped. A replaced CRLF line ends in
// LF, while other CRLF lines are copied as they are. A '%' inside the value is written literally,
// and only the format's "%%" turns into one '%'. So "50%" becomes "k=50%%".
INSTANTIATE_TEST_SUITE_P(
    Lines, SetKeyValueTest,
    ::testing::Values(
        SetCase{"replace_in_place", "a=1\nk=old\nb=2\n", "k", "new", nullptr, "a=1\nk=new\nb=2\n"},
        SetCase{"keeps_key_spacing", "  k  =old\n", "k", "new", nullptr, "  k  =new\n"},
        SetCase{"keeps_key_spacing_quoted", "  k  = \"old\"\n", "k", "new", "%s=\"%s\"\n", "  k  =\"new\"\n"},
        SetCase{"drops_later_duplicates", "k=1\nx=2\nk=3\nk=4\n", "k", "n", nullptr, "k=n\nx=2\n"},
        SetCase{"copies_comments", "#k=1\n;c\n\n  # x\nk=2\n", "k", "n", nullptr, "#k=1\n;c\n\n  # x\nk=n\n"},
        SetCase{"appends", "a=1\n", "k", "n", nullptr, "a=1\nk=n\n"},
        SetCase{"appends_after_open_line", "a=1", "k", "n", nullptr, "a=1\nk=n\n"},
        SetCase{"replaces_open_last_line", "a=1\nk=1", "k", "n", nullptr, "a=1\nk=n\n"},
        SetCase{"empty_file", "", "k", "n", nullptr, "k=n\n"},
        SetCase{"quoted_format", "k=1\n", "k", "n", "%s=\"%s\"\n", "k=\"n\"\n"},
        SetCase{"crlf_others_kept", "a=1\r\nk=2\r\n", "k", "n", nullptr, "a=1\r\nk=n\n"},
        SetCase{"nul_bytes_copied", "x=\0y\nk=1\n"s, "k", "n", nullptr, "x=\0y\nk=n\n"s},
        SetCase{"percent_in_format_and_value", "k=1\n", "k", "50%", "%s=%s%%\n", "k=50%%\n"},
        SetCase{"long_line_copied", "a=" + std::string(70000, 'x') + "\nk=1\n", "k", "2", nullptr,
                "a=" + std::string(70000, 'x') + "\nk=2\n"}),
    conf_test::CaseName());

// With no file present, the write creates one that holds just the new line.
TEST_F(ConfFileTest, SetKeyValueCreatesMissingFile)
{
    ASSERT_EQ(SLIBFileSetKeyValue(path().c_str(), "k", "v", nullptr), 1);
    EXPECT_EQ(contents(), "k=v\n");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// The 0604 mode must survive the rewrite. Only root can chown to another owner, so the owner and
// group checks run only under euid 0.
TEST_F(ConfFileTest, SetKeyValueKeepsOwnerAndMode)
{
    given("k=1\n", 0604);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path().c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(SLIBFileSetKeyValue(path().c_str(), "k", "2", nullptr), 1);
    struct stat st {};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

// Each row must fail with ERR_BAD_PARAMETER. The rows cover values or keys with a line feed, keys
// with '=' or blank edges, quoted, commented or empty keys, null key or value, and formats other
// than two %s.
TEST_F(ConfFileTest, SetKeyValueRefusesUnsafeInput)
{
    given("k=1\n");
    struct Case {
        const char *key;
        const char *value;
        const char *format;
    } cases[] = {
        {"k", "x\nroot=1", nullptr}, {"k\nx", "1", nullptr}, {"a=b", "1", nullptr}, {"  ", "1", nullptr},
        // Keys that would not read back: the readers trim keys and skip comments.
        {" k", "1", nullptr},        {"k\t", "1", nullptr},  {"\"k\"", "1", nullptr}, {"#k", "1", nullptr},
        {";k", "1", nullptr},        {"", "1", nullptr},
        {"k", "1", "%s=%d\n"},       {"k", "1", "%s\n"},     {"k", "1", "%s=%s%s\n"}, {"k", "1", "%n%s%s"},
        {nullptr, "1", nullptr},     {"k", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileSetKeyValue(path().c_str(), c.key, c.value, c.format), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    // None of the refused calls may have touched the file.
    EXPECT_EQ(contents(), "k=1\n");
}

// Both uncommented k lines are removed, including "  k = 3", whose key matches once trimmed, and
// the result counts them (2). "#k=4" is a comment and stays.
TEST_F(ConfFileTest, RemoveKeyDropsEveryMatch)
{
    given("k=1\na=2\n  k = 3\n#k=4\n");
    EXPECT_EQ(SLIBFileRemoveKey(path().c_str(), "k"), 2);
    EXPECT_EQ(contents(), "a=2\n#k=4\n");
}

// An absent key returns 0 with ERR_NOT_FOUND. The inode is unchanged, so the file was left in
// place rather than rewritten to identical content.
TEST_F(ConfFileTest, RemoveKeyAbsentLeavesFile)
{
    given("a=1\n", 0600);
    struct stat before {};
    ASSERT_EQ(stat(path().c_str(), &before), 0);
    EXPECT_EQ(SLIBFileRemoveKey(path().c_str(), "k"), 0);
    EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
    struct stat after {};
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino); // not replaced
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// Unlike an absent key, a missing file gives -1 with ERR_OPEN_FAILED.
TEST_F(ConfFileTest, RemoveKeyMissingFile)
{
    EXPECT_EQ(SLIBFileRemoveKey(path().c_str(), "k"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

// The comparison ignores case and strips quotes: "YES" matches "yes", and "\"On\"" matches "on".
// An absent key returns the last argument (7) as given. A null argument or a missing file returns
// 0.
TEST_F(ConfFileTest, CheckKeyValue)
{
    given("k=YES\nq = \"On\"\n");
    const std::string file = path();
    const std::string missing = dir_.file("missing");
    struct Case {
        const char *path;
        const char *key;
        const char *expected;
        int result;
    } cases[] = {
        {file.c_str(), "k", "yes", 1},     {file.c_str(), "k", "no", 0},   {file.c_str(), "q", "on", 1},
        {file.c_str(), "absent", "x", 7},  {nullptr, "k", "yes", 0},         {file.c_str(), nullptr, "yes", 0},
        {file.c_str(), "k", nullptr, 0},   {missing.c_str(), "k", "yes", 0},
    };
    // The key is streamed into the failure message, with "NULL" for the null-key row.
    for (const Case &c : cases)
        EXPECT_EQ(SLIBFileCheckKeyValue(c.path, c.key, c.expected, 7), c.result) << (c.key ? c.key : "NULL");
}

} // namespace
