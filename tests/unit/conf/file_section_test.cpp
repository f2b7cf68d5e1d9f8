// Section files: reading, adding, replacing, renaming, deleting and listing sections.
#include <sdk/conf.h>

#include "conf_fixture.h"
#include "hash_fixture.h"

namespace {

using conf_test::ConfFileTest;
using conf_test::Entries;
using conf_test::Hash;
using conf_test::List;

// GetSectionReadsBody depends on each line here: a quoted value, an unquoted one, a comment, a
// line without '=', a "#x=1" line that is read as the key "#x", and a header with blanks after its
// ']'.
const char *const smb_conf = "[global]\n"
                             "\tworkgroup = \"WORKGROUP\"\n"
                             "\tsecurity=user\n"
                             "# kept comment\n"
                             "\tno equal sign\n"
                             "#x=1\n"
                             "[share]   \n"
                             "\tpath=\"/volume1/share\"\n";

TEST(SectionLine, HeaderTests)
{
    struct Case {
        const char *line;
        // Bytes of line the two functions may look at. The row passing 4 for "[global]\n" shows
        // that a ']' beyond this length is not seen, so the line is no header.
        int length;
        const char *section;
        int is_header;
        int matches;
    } cases[] = {
        {"[global]\n", 9, "global", 1, 1},
        {"[global]  \t\n", 12, "global", 1, 1},
        {"[global]\r\n", 10, "global", 1, 1},
        {"[ global ]\n", 11, "global", 1, 0},
        {"[ global ]\n", 11, " global ", 1, 1},
        {"[Global]\n", 9, "global", 1, 0},
        {"[global]x\n", 10, "global", 0, 0},
        {" [global]\n", 10, "global", 0, 0},
        {"[global\n", 8, "global", 0, 0},
        {"[glob]\n", 7, "global", 1, 0},
        {"[global]\n", 4, "global", 0, 0}, // length bounds the line
        {"[]\n", 3, "", 1, 1},
        {"", 0, "a", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SLIBFileIsSectionLine(c.line, c.length), c.is_header) << c.line;
        EXPECT_EQ(SLIBFileMatchSection(c.line, c.length, c.section), c.matches) << c.line;
    }
    // A null line gives 0 from SLIBFileIsSectionLine, but -1 from SLIBFileMatchSection. A null
    // section name also gives -1.
    EXPECT_EQ(SLIBFileIsSectionLine(nullptr, 3), 0);
    EXPECT_EQ(SLIBFileMatchSection(nullptr, 3, "a"), -1);
    EXPECT_EQ(SLIBFileMatchSection("[a]", 3, nullptr), -1);
}

TEST_F(ConfFileTest, GetSectionReadsBody)
{
    given(smb_conf);
    Hash global;
    // "# kept comment" and "no equal sign" yield no entry, and quotes around "WORKGROUP" are
    // stripped, so three entries come back.
    EXPECT_EQ(SLIBFileGetSection(path().c_str(), "global", global.address()), 3);
    EXPECT_EQ(global.entries(), (Entries{{"workgroup", "WORKGROUP"}, {"security", "user"}, {"#x", "1"}}));
    Hash share{{"earlier", "1"}};
    // The result is the hash's entry count after the read, not the count of lines read: the
    // existing "earlier" plus "path" gives 2.
    EXPECT_EQ(SLIBFileGetSection(path().c_str(), "share", share.address()), 2);
    EXPECT_EQ(share.entries(), (Entries{{"earlier", "1"}, {"path", "/volume1/share"}}));
    Hash none{{"earlier", "1"}};
    // A missing section leaves the hash as it was and returns its existing count, 1.
    EXPECT_EQ(SLIBFileGetSection(path().c_str(), "missing", none.address()), 1);
    SLIBSTRHASH *fresh = nullptr;
    // " global " does not match "[global]" because blanks inside the brackets are not trimmed.
    // With a null hash pointer this gives 0.
    EXPECT_EQ(SLIBFileGetSection(path().c_str(), " global ", &fresh), 0);
    SLIBSzHashFree(fresh);
}

TEST_F(ConfFileTest, AddSection)
{
    Hash entries{{"path", "/volume1/new"}};
    struct Case {
        const char *before;
        const char *section;
        int result;
        const char *after;
    } cases[] = {
        {"[a]\nk=1\n", "new", 1, "[a]\nk=1\n[new]\n\tpath=\"/volume1/new\"\n"},
        {"[a]\nk=1", "new", 1, "[a]\nk=1\n[new]\n\tpath=\"/volume1/new\"\n"},
        {"", "new", 1, "\n[new]\n\tpath=\"/volume1/new\"\n"},
        {"[a]\n[new]  \nk=1\n", "new", 0, "[a]\n[new]  \nk=1\n"},
    };
    for (const Case &c : cases) {
        given(c.before);
        EXPECT_EQ(ErrSLIBFileAddSection(path().c_str(), c.section, entries.get(), SLIB_SECTION_ENTRY_FORMAT), c.result);
        EXPECT_EQ(contents(), c.after);
    }
    // With a null format, a missing file still fails as ERR_OPEN_FAILED.
    EXPECT_EQ(ErrSLIBFileAddSection(dir_.file("missing").c_str(), "x", entries.get(), nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    // A section name holding "]\n[" is refused, and so is a value holding a line feed and a
    // header, whether it is added or put through SLIBFileModifySection. The caller format "%s %s"
    // is refused too, each with ERR_BAD_PARAMETER.
    EXPECT_EQ(ErrSLIBFileAddSection(path().c_str(), "x]\n[y", entries.get(), nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    Hash injected{{"path", "/x\n[global]\nguest ok=yes"}};
    EXPECT_EQ(ErrSLIBFileAddSection(path().c_str(), "x", injected.get(), nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBFileModifySection(path().c_str(), "new", nullptr, injected.get(), 1, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(ErrSLIBFileAddSection(path().c_str(), "x", entries.get(), "%s %s"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

TEST_F(ConfFileTest, SetSectionRenamesKeepingComments)
{
    // The file is created with mode 0640 so that the check after the rewrite can see the mode
    // kept.
    given(smb_conf, 0640);
    Hash entries{{"workgroup", "HOME"}};
    // Renaming global to main replaces its entries with workgroup alone. "security=user" and "no
    // equal sign" are dropped. "# kept comment" and "#x=1" stay in place as comment lines,
    // although SLIBFileGetSection reads "#x=1" as a key. The [share] section is untouched.
    EXPECT_EQ(ErrSLIBFileSetSection(path().c_str(), "global", "main", entries.get(), SLIB_SECTION_ENTRY_FORMAT), 1);
    EXPECT_EQ(contents(), "[main]\n"
                          "\tworkgroup=\"HOME\"\n"
                          "# kept comment\n"
                          "#x=1\n"
                          "[share]   \n"
                          "\tpath=\"/volume1/share\"\n");
    EXPECT_EQ(conf_test::file_mode(path()), 0640u);
    // Only file.conf is left in the directory, so the rewrite left no temporary file behind.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

TEST_F(ConfFileTest, ModifySection)
{
    Hash entries{{"k", "v"}};
    struct Case {
        const char *before;
        const char *section;
        int flags;
        int result;
        const char *after;
    } cases[] = {
        {"[a]\nx=1\n[b]\ny=2\n", "a", 0, 1, "[b]\ny=2\n"},
        {"[a]\nx=1\n;c\n[b]\ny=2\n", "b", 0, 1, "[a]\nx=1\n;c\n"},
        {"[a]\nx=1\n[b]\n[a]\nz=3\n", "a", 1, 1, "[a]\nk=v\n[b]\n[a]\nk=v\n"},
        {"[a]\nx=1\n", "b", 1, 0, "[a]\nx=1\n"},
        {"", "a", 1, 0, ""},
    };
    for (const Case &c : cases) {
        given(c.before);
        // The code is reset before each call because a successful call does not clear the error
        // state. Otherwise an earlier ERR_NOT_FOUND could satisfy the check.
        SLIBErrorSetCode(0);
        EXPECT_EQ(SLIBFileModifySection(path().c_str(), c.section, nullptr, entries.get(), c.flags, nullptr), c.result)
            << c.before;
        EXPECT_EQ(contents(), c.after);
        if (c.result == 0) {
            EXPECT_EQ(SLIBErrorGet(), ERR_NOT_FOUND);
        }
    }
    // A rename with neither a new name nor entries is refused.
    EXPECT_EQ(ErrSLIBFileSetSection(path().c_str(), "a", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    // Passing the directory's own path instead of a file fails to open.
    EXPECT_EQ(SLIBFileModifySection(dir_.path().c_str(), "a", nullptr, entries.get(), 1, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
}

TEST_F(ConfFileTest, EnumSection)
{
    // "[b]  " counts despite its trailing blanks and "[c d]" keeps its inner blank. "  [not]",
    // with blanks before it, is no header. The 2000-byte "[xxx…" without ']' is skipped, so three
    // names come back.
    given("[a]\nk=1\n[b]  \n  [not]\n[c d]\n[" + std::string(2000, 'x') + "\n");
    List names;
    EXPECT_EQ(SLIBFileEnumSection(path().c_str(), names.address()), 3);
    EXPECT_EQ(names.items(), (std::vector<std::string>{"a", "b", "c d"}));

    // A well-formed header whose name is 2000 bytes long makes the whole enumeration fail with -1,
    // unlike the unterminated one above.
    given("[a]\n[" + std::string(2000, 'x') + "]\n");
    List refused;
    EXPECT_EQ(SLIBFileEnumSection(path().c_str(), refused.address()), -1);
}

} // namespace
