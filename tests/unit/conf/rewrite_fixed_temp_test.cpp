// The rewrite with a fixed temporary name, as the account files use it: a leftover of a crashed
// run is reused only as a private file, a link planted there is refused, and the several files
// of one change are all synced before any of them replaces its target.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/internal/rewrite.h>

#include "temp_dir.h"

namespace {

using storalis::test::TempDir;

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &path, const std::string &text, mode_t mode)
{
    std::ofstream(path) << text;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

mode_t mode_of(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(RewriteFixedTemp, LeftoverIsMadePrivateBeforeTheNewTextAndTheTargetKeepsItsMode)
{
    TempDir dir;
    const std::string target = dir.file("shadow");
    const std::string temp = dir.file("shadow.tmp");
    write_file(target, "old\n", 0640);
    write_file(temp, "leftover secret\n", 0644);

    slib::Rewrite rewrite;
    ASSERT_EQ(rewrite.open(target.c_str(), temp.c_str()), 0);
    EXPECT_EQ(mode_of(temp), 0600u);
    EXPECT_EQ(read_file(temp), "");
    ASSERT_EQ(rewrite.write("new\n"), 0);
    ASSERT_EQ(rewrite.commit(), 0);

    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(RewriteFixedTemp, LinkPlantedAtTheTemporaryNameIsRefused)
{
    TempDir dir;
    const std::string target = dir.file("passwd");
    const std::string victim = dir.file("victim");
    const std::string temp = dir.file("passwd.tmp");
    write_file(target, "old\n", 0644);
    write_file(victim, "untouched\n", 0644);
    ASSERT_EQ(symlink(victim.c_str(), temp.c_str()), 0);

    slib::Rewrite rewrite;
    EXPECT_EQ(rewrite.open(target.c_str(), temp.c_str()), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(victim), "untouched\n");
    EXPECT_EQ(read_file(target), "old\n");
}

TEST(RewriteFixedTemp, SyncedFilesReplaceNothingUntilInstalled)
{
    TempDir dir;
    const std::string first = dir.file("a");
    const std::string second = dir.file("b");
    write_file(first, "a1\n", 0644);
    write_file(second, "b1\n", 0600);

    {
        slib::Rewrite a;
        slib::Rewrite b;
        ASSERT_EQ(a.open(first.c_str(), dir.file("a.tmp").c_str()), 0);
        ASSERT_EQ(b.open(second.c_str(), dir.file("b.tmp").c_str()), 0);
        ASSERT_EQ(a.write("a2\n"), 0);
        ASSERT_EQ(b.write("b2\n"), 0);
        ASSERT_EQ(a.sync(), 0);
        ASSERT_EQ(b.sync(), 0);
        EXPECT_EQ(read_file(first), "a1\n");
        ASSERT_EQ(a.install(), 0);
        // b is abandoned: its target stays, its temporary file goes.
    }
    EXPECT_EQ(read_file(first), "a2\n");
    EXPECT_EQ(read_file(second), "b1\n");
    EXPECT_EQ(mode_of(second), 0600u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.tmp")));
}

} // namespace
