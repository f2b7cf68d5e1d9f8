// Fake external tools record their argument vectors exactly and answer as told.
#include "sandbox.h"

#include <gtest/gtest.h>

#include <stdexcept>

using storalis::test::FakeTool;
using storalis::test::parse_tool_journal;
using storalis::test::Sandbox;
using Calls = std::vector<std::vector<std::string>>;

// Every argument reaches the journal unchanged, including empty ones, quotes, newlines, tabs,
// backslashes and shell characters. argv[0] is not recorded, so a call without arguments is
// recorded as an empty vector.
TEST(FakeTool, RecordsArgumentsExactly) {
    Sandbox sb;
    sb.fake_tool("/sbin/pvs");
    const std::vector<std::string> tricky = {"/sbin/pvs", "a b", "", "\"quoted\"", "it's", "new\nline",
                                             "$HOME", "*", "-o", "5:x", "back\\slash", "tab\there"};
    auto r = sb.run(tricky);
    ASSERT_TRUE(r.ok()) << r;
    r = sb.run({"/sbin/pvs"});
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(sb.tool_calls("/sbin/pvs"),
              (Calls{std::vector<std::string>(tricky.begin() + 1, tricky.end()), {}}));
}

// A fake placed in a directory of the fixed PATH is found by its bare name from the shell.
// tool_answer supplies the stdout text.
TEST(FakeTool, CalledThroughTheShellByName) {
    Sandbox sb;
    sb.fake_tool("/bin/get_key_value", storalis::test::tool_answer("yes\n"));
    auto r = sb.run({"/bin/sh", "-c", "v=$(get_key_value /etc/kivoinfo.conf supportraid); echo \"[$v]\""});
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "[yes]\n");
    EXPECT_EQ(sb.tool_calls("/bin/get_key_value"), (Calls{{"/etc/kivoinfo.conf", "supportraid"}}));
}

// per_call entries answer the calls in order, and reply answers every call after them. With four
// runs, the statuses are 5, 1, 0 and 0, and every call is still journalled.
TEST(FakeTool, AnswersPerCall) {
    Sandbox sb;
    FakeTool tool;
    tool.reply = {"later\n", "", 0};
    tool.per_call = {{"first\n", "warn\n", 5}, {"", "", 1}};
    sb.fake_tool("/usr/sbin/sfdisk", tool);
    struct Expect {
        int status;
        const char* out;
        const char* err;
    } expected[] = {{5, "first\n", "warn\n"}, {1, "", ""}, {0, "later\n", ""}, {0, "later\n", ""}};
    for (const auto& e : expected) {
        auto r = sb.run({"/usr/sbin/sfdisk", "-l"});
        EXPECT_EQ(r.status, e.status);
        EXPECT_EQ(r.out, e.out);
        EXPECT_EQ(r.err, e.err);
    }
    EXPECT_EQ(sb.tool_calls("/usr/sbin/sfdisk").size(), 4u);
}

// tool_script runs a shell snippet with the call's arguments as $1, $2 and so on, and with CALL
// holding the call number counted from 1. The snippet's exit status becomes the tool's.
TEST(FakeTool, ShellSnippetSeesArgumentsAndCallNumber) {
    Sandbox sb;
    sb.fake_tool("/sbin/blockdev", storalis::test::tool_script("echo \"call $CALL: $2\"; [ \"$1\" = --getsize64 ] || exit 9\n"));
    auto r = sb.run({"/sbin/blockdev", "--getsize64", "/dev/md2"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "call 1: /dev/md2\n");
    r = sb.run({"/sbin/blockdev", "--setra", "x"});
    EXPECT_EQ(r.status, 9) << r;
    EXPECT_EQ(r.out, "call 2: x\n");
}

// Installing again at the same path clears the journal and replaces the answers. The second run
// uses the default answer, status 0, and only "two" is recorded.
TEST(FakeTool, ReinstallingStartsAFreshJournal) {
    Sandbox sb;
    sb.fake_tool("/sbin/vgs", storalis::test::tool_sequence({{"", "", 4}}));
    ASSERT_EQ(sb.run({"/sbin/vgs", "one"}).status, 4);
    sb.fake_tool("/sbin/vgs");
    EXPECT_TRUE(sb.tool_calls("/sbin/vgs").empty());
    EXPECT_EQ(sb.run({"/sbin/vgs", "two"}).status, 0);
    EXPECT_EQ(sb.tool_calls("/sbin/vgs"), (Calls{{"two"}}));
}

// With record_stdin, each call's stdin is kept under its call number, counted from 1. A call fed
// from /dev/null gives empty text.
TEST(FakeTool, RecordsStdinWhenAsked) {
    Sandbox sb;
    FakeTool tool = storalis::test::tool_answer("done\n");
    tool.record_stdin = true;
    sb.fake_tool("/usr/bin/psql", tool);
    auto r = sb.run({"/bin/sh", "-c", "printf 'SELECT 1;\\n' | psql -U admin; psql </dev/null"});
    ASSERT_TRUE(r.ok()) << r;
    EXPECT_EQ(r.out, "done\ndone\n");
    EXPECT_EQ(sb.tool_stdin("/usr/bin/psql", 1), "SELECT 1;\n");
    EXPECT_EQ(sb.tool_stdin("/usr/bin/psql", 2), "");
    EXPECT_EQ(sb.tool_calls("/usr/bin/psql"), (Calls{{"-U", "admin"}, {}}));
}

// tool_calls gives an empty list, without throwing, both for a tool that was installed but never
// run and for a path that was never installed.
TEST(FakeTool, UncalledToolHasNoCalls) {
    Sandbox sb;
    sb.fake_tool("/sbin/lvcreate");
    EXPECT_TRUE(sb.tool_calls("/sbin/lvcreate").empty());
    EXPECT_TRUE(sb.tool_calls("/sbin/never-installed").empty());
}

TEST(FakeTool, ReplacesALinkAtItsPathNeverItsTarget) {
    // A host package may make a tool a link to another (lvm2: /sbin/pvs -> lvm): each fake is
    // the tool's own file, and the link's target stays as it was.
    enum class Target { OtherFake, PlainFile, Missing };
    // The link's target is either another fake, a plain file, or nothing. Calls through the link
    // are journalled under the link's own path, never the target's. A plain target keeps its
    // content and mode, and a missing target stays missing.
    for (Target target : {Target::OtherFake, Target::PlainFile, Target::Missing}) {
        SCOPED_TRACE(static_cast<int>(target));
        Sandbox sb;
        if (target == Target::PlainFile) sb.write("/sbin/storalis-lvm", "keep\n", 0644);
        sb.symlink("storalis-lvm", "/sbin/storalis-pvs");
        sb.fake_tool("/sbin/storalis-pvs");
        if (target == Target::OtherFake) sb.fake_tool("/sbin/storalis-lvm");
        auto r = sb.run({"/sbin/storalis-pvs", "--noheadings"});
        ASSERT_TRUE(r.ok()) << r;
        EXPECT_EQ(sb.tool_calls("/sbin/storalis-pvs"), (Calls{{"--noheadings"}}));
        switch (target) {
        case Target::OtherFake:
            EXPECT_TRUE(sb.tool_calls("/sbin/storalis-lvm").empty());
            r = sb.run({"/sbin/storalis-lvm", "pvscan"});
            ASSERT_TRUE(r.ok()) << r;
            EXPECT_EQ(sb.tool_calls("/sbin/storalis-lvm"), (Calls{{"pvscan"}}));
            EXPECT_EQ(sb.tool_calls("/sbin/storalis-pvs").size(), 1u);
            break;
        case Target::PlainFile:
            EXPECT_EQ(sb.read("/sbin/storalis-lvm"), "keep\n");
            EXPECT_EQ(sb.mode("/sbin/storalis-lvm"), 0644u);
            break;
        case Target::Missing:
            EXPECT_FALSE(sb.exists("/sbin/storalis-lvm"));
            break;
        }
    }
}

// Journal text per call: a line with the argument count, then each argument as "length:bytes" and
// a newline, where the bytes may hold newlines ("3:b\nc"). The bad inputs cover a count that is
// not a number, an argument missing after the count, bytes shorter than or running past the
// length, and a negative length.
TEST(FakeTool, JournalParsing) {
    EXPECT_EQ(parse_tool_journal(""), Calls{});
    EXPECT_EQ(parse_tool_journal("0\n2\n1:a\n3:b\nc\n"), (Calls{{}, {"a", "b\nc"}}));
    for (const char* bad : {"x\n", "1\n", "1\n5:ab\n", "1\n2:abc\n", "2\n1:a\n", "1\n-1:\n"}) {
        EXPECT_THROW(parse_tool_journal(bad), std::runtime_error) << bad;
    }
}
