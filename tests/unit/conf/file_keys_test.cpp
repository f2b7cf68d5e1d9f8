// Reading and setting many keys at once through string hashes.
#include <unistd.h>

#include <sdk/conf.h>

#include "conf_fixture.h"
#include "hash_fixture.h"

namespace {

using conf_test::ConfFileTest;
using conf_test::Entries;
using conf_test::Hash;
using conf_test::List;

// With no wanted list, every key=value line is read and a later duplicate overwrites an earlier
// one (b ends as 5). Comments and lines without the separator are skipped, "e=" is kept as an
// empty value, and "f=x=y\r\n" keeps everything after the first '=' without the CR. The result
// counts the keys stored (4).
TEST_F(ConfFileTest, GetKeysReadsEveryKeyLastWins)
{
    given("a=1\n  b = \"2\"\n#c=3\n;d=4\nb=5\nnovalue\ne=\n=orphan\nf=x=y\r\n");
    Hash out;
    // "=orphan": the empty leading piece is skipped, leaving a key without separator.
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, out.address(), "="), 4);
    EXPECT_EQ(out.entries(), (Entries{{"a", "1"}, {"b", "5"}, {"e", ""}, {"f", "x=y"}}));
}

// With a wanted list, only listed keys are read, the first occurrence wins (b=2), and the absent
// "z" adds nothing. The entry already in out is kept beside the new ones.
TEST_F(ConfFileTest, GetKeysWantedFirstWins)
{
    given("a=1\nb=2\nb=3\nc=4\n");
    List wanted{"b", "z", "a"};
    Hash out{{"kept", "1"}};
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), wanted.get(), out.address(), "="), 3);
    EXPECT_EQ(out.entries(), (Entries{{"kept", "1"}, {"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(wanted.items(), (std::vector<std::string>{"b", "z", "a"})); // caller's list untouched
}

// Only the first ':' splits the line, so "other:: x" yields ": x". Blanks after the separator are
// trimmed ("name: value" gives "value"). Passing a null hash pointer makes the call allocate a
// hash, which the caller frees with SLIBSzHashFree.
TEST_F(ConfFileTest, GetKeysOtherSeparatorAndNewHash)
{
    given("name: value\nother:: x\n");
    SLIBSTRHASH *out = nullptr;
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, &out, ":"), 2);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(SzSLIBSzHashGetValue(out, "name"), "value");
    EXPECT_STREQ(SzSLIBSzHashGetValue(out, "other"), ": x");
    SLIBSzHashFree(out);
}

// The file is only written after the first call, so that call fails to open. Then a null output
// pointer, a null separator and an empty separator are each refused.
TEST_F(ConfFileTest, GetKeysFailures)
{
    Hash out;
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, out.address(), "="), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    given("a=1\n");
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, nullptr, "="), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, out.address(), nullptr), -1);
    EXPECT_EQ(SLIBFileGetKeys(path().c_str(), nullptr, out.address(), ""), -1);
}

// In the rewrite, the first uncommented k line becomes "k=n" with its key blanks dropped, and the
// later "k=3" stays. Only the first "r" line is removed, and "new" is appended. The result (3)
// counts the applied entries. Those entries are taken out of both hashes, leaving only the empty
// key and "absent". The 0600 mode is kept.
TEST_F(ConfFileTest, SetKeysReplacesRemovesAppendsAndConsumes)
{
    given("a=1\n#k=c\n\n  k  = 2\nk=3\nr=4\nr=5\nplain line\n = no key\n", 0600);
    Hash set{{"k", "n"}, {"new", "v"}, {"", "skipped"}};
    Hash remove{{"r", ""}, {"absent", ""}};
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), set.get(), remove.get(), nullptr), 3);
    EXPECT_EQ(contents(), "a=1\n#k=c\n\nk=n\nk=3\nr=5\nplain line\n = no key\nnew=v\n");
    EXPECT_EQ(set.entries(), (Entries{{"", "skipped"}}));
    EXPECT_EQ(remove.entries(), (Entries{{"absent", ""}}));
    EXPECT_EQ(conf_test::file_mode(path()), 0600u);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// The open last line "a=1" gets its line feed before the appended entry, and the quoted format is
// applied to it.
TEST_F(ConfFileTest, SetKeysQuotedFormatAfterOpenLine)
{
    given("a=1");
    Hash set{{"b", "2"}};
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), set.get(), nullptr, "%s=\"%s\"\n"), 1);
    EXPECT_EQ(contents(), "a=1\nb=\"2\"\n");
}

// Even with umask 077 in force, the created file comes out 0644. The umask is restored right after
// the call, so later tests see the old one.
TEST_F(ConfFileTest, SetKeysCreatesMissingFile)
{
    Hash set{{"b", "2"}};
    mode_t old_mask = umask(077);
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), set.get(), nullptr, nullptr), 1);
    umask(old_mask);
    EXPECT_EQ(contents(), "b=2\n");
    EXPECT_EQ(conf_test::file_mode(path()), 0644u);
}

// A value holding a line feed, keys with comment signs or blank edges, a format without a trailing
// line feed, a format using %x, a null set hash, and a directory path all fail. "%s: %s\n" is
// accepted.
TEST_F(ConfFileTest, SetKeysRefusesBadInput)
{
    given("a=1\n");
    Hash injected{{"b", "2\nroot=1"}};
    Hash fine{{"b", "2"}};
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), injected.get(), nullptr, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // A commented-out or blank-edged key would never match its line and be appended at every write.
    for (const char *key : {"#b", ";b", " b", "b "}) {
        Hash unreadable{{key, "2"}};
        // The error code is cleared so each key's ERR_BAD_PARAMETER is known to come from its own
        // call.
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileSetKeys(path().c_str(), unreadable.get(), nullptr, nullptr), -1) << key;
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), fine.get(), nullptr, "%s=%s"), -1);
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), fine.get(), nullptr, "%s: %s\n"), 1);
    EXPECT_EQ(contents(), "a=1\nb: 2\n");
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), fine.get(), nullptr, "%s=%x\n"), -1);
    EXPECT_EQ(SLIBFileSetKeys(path().c_str(), nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(SLIBFileSetKeys(dir_.path().c_str(), fine.get(), nullptr, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

} // namespace
