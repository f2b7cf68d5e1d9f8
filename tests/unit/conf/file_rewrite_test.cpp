// The shared durable rewrite with a caller's transformation.
#include <sys/stat.h>

#include <cctype>

#include <sdk/conf.h>
#include <sdk/lock.h>

#include "conf_fixture.h"

namespace {

using conf_test::ConfFileTest;

// The transformation copies the input in upper case and ends with "end\n". It returns 0 to have
// the result installed. A null input, as when the file is being created, yields just "end\n".
int upper_case(FILE *in, FILE *out, void *)
{
    for (int c; in != nullptr && (c = std::fgetc(in)) != EOF;)
        std::fputc(std::toupper(c), out);
    std::fputs("end\n", out);
    return 0;
}

// SLIB_REWRITE_KEEP asks that the output be discarded, so the rewrite returns 0 and the file keeps
// its old text.
int keep(FILE *, FILE *out, void *)
{
    std::fputs("never seen\n", out);
    return SLIB_REWRITE_KEEP;
}

// The transformation writes partial output, sets the error code given through context, and returns
// -1. The rewrite then returns -1 with that code, and the original file stays.
int fail(FILE *, FILE *out, void *context)
{
    std::fputs("half", out);
    SLIBErrorSetCode(*static_cast<int *>(context));
    return -1;
}

// A replacement returns 1, keeps the 0604 mode, and leaves no other name in the directory.
TEST_F(ConfFileTest, RewriteReplacesKeepingOwnerAndMode)
{
    given("abc\n", 0604);
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), upper_case, nullptr, 0), 1);
    EXPECT_EQ(contents(), "ABC\nend\n");
    EXPECT_EQ(conf_test::file_mode(path()), 0604u);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

TEST_F(ConfFileTest, RewriteKeepOrFailLeavesFile)
{
    given("abc\n");
    int code = ERR_MALFORMED;
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), keep, nullptr, 0), 0);
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), fail, &code, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_MALFORMED);
    EXPECT_EQ(contents(), "abc\n");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
}

// With mode 0, a missing file is an error and nothing is created. With 0600, the file is created
// with that mode, and its transformation gets a null input. A directory path, a null path and a
// null transformation are each refused.
TEST_F(ConfFileTest, RewriteMissingFile)
{
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), upper_case, nullptr, 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
    EXPECT_TRUE(dir_.names().empty());
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), upper_case, nullptr, 0600), 1);
    EXPECT_EQ(contents(), "end\n");
    EXPECT_EQ(conf_test::file_mode(path()), 0600u);
    EXPECT_EQ(SLIBFileRewrite(dir_.path().c_str(), upper_case, nullptr, 0600), -1);
    EXPECT_EQ(SLIBFileRewrite(nullptr, upper_case, nullptr, 0), -1);
    EXPECT_EQ(SLIBFileRewrite(path().c_str(), nullptr, nullptr, 0), -1);
}

// While the copy is made, a directory takes the file's place: the rename must fail.
int swap_for_directory(FILE *, FILE *out, void *context)
{
    // The context carries the path of the file being rewritten.
    const std::string &path = *static_cast<const std::string *>(context);
    std::fputs("new\n", out);
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/inside");
    return 0;
}

// The rename fails with ERR_RENAME_FAILED, no other name is left behind, and the directory that
// took the file's place is untouched. const_cast is needed because the context parameter is a
// non-const void pointer.
TEST_F(ConfFileTest, RewriteRenameFailureLeavesNoTemporary)
{
    given("old\n");
    const std::string file = path();
    EXPECT_EQ(SLIBFileRewrite(file.c_str(), swap_for_directory, const_cast<std::string *>(&file), 0), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_RENAME_FAILED);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"file.conf"});
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

// Removing returns 0 on the first call, then -1 once the file is gone and -1 for a null path.
TEST_F(ConfFileTest, RemoveUnlinks)
{
    given("x\n");
    EXPECT_EQ(SLIBFileRemove(path().c_str()), 0);
    EXPECT_TRUE(dir_.names().empty());
    EXPECT_EQ(SLIBFileRemove(path().c_str()), -1);
    EXPECT_EQ(SLIBFileRemove(nullptr), -1);
}

} // namespace
