/*
 * Checks the library's error state and two small file helpers. SLIBErrorSet records a code with a
 * source file and line, and a later set replaces all three. SLIBErrorSetCode keeps only the code,
 * and a successful call leaves the state as it was. The trace text is built when first printed and
 * dropped by SLIBErrorTraceFree. SLIBFileTruncateSync returns 0 even for null or unreachable
 * paths, and SLIBErrorLogSet appends its text plus a line feed. Each test gets its own directory
 * from mkdtemp, which TearDown removes with everything in it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sdk/error.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &path)
{
    // Binary mode keeps the bytes as written, so the log text is compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ErrorStateTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        char pattern[] = "/tmp/error_test.XXXXXX";
        // mkdtemp fills in the XXXXXX in place, which is why the pattern is a writable array and
        // not a literal.
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(ErrorStateTest, SetRecordsCodeFileAndLineAndSuccessKeepsThem)
{
    SLIBErrorSet(0x2000, "file_get_key_value.c", 42);
    EXPECT_EQ(SLIBErrorGet(), 0x2000);
    EXPECT_STREQ(SLIBErrorFileGet(), "file_get_key_value.c");
    EXPECT_EQ(SLIBErrorLineGet(), 42);

    // A successful library call does not reset the state.
    EXPECT_EQ(SLIBFileTruncateSync((dir / "x").c_str()), 0);
    EXPECT_EQ(SLIBErrorGet(), 0x2000);
}

TEST_F(ErrorStateTest, SecondSetReplacesFirstAndSetCodeClearsLocation)
{
    SLIBErrorSet(0x0900, "a.c", 1);
    SLIBErrorSet(0x0A00, "b.c", 2);
    EXPECT_EQ(SLIBErrorGet(), 0x0A00);
    EXPECT_STREQ(SLIBErrorFileGet(), "b.c");
    EXPECT_EQ(SLIBErrorLineGet(), 2);

    SLIBErrorSetCode(0x0900);
    EXPECT_EQ(SLIBErrorGet(), 0x0900);
    EXPECT_EQ(SLIBErrorFileGet(), nullptr);
    EXPECT_EQ(SLIBErrorLineGet(), 0);
}

TEST_F(ErrorStateTest, MacroUsesSourceNameWithoutDirectory)
{
    // The macro records ERR_BAD_PARAMETER, which is 0x0D00, with the base name of this source
    // file.
    SLIB_ERR(ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBErrorGet(), 0x0D00);
    EXPECT_STREQ(SLIBErrorFileGet(), "error_test.cpp");
}

TEST_F(ErrorStateTest, TracePrintWritesOneLinePerFrameAndFreeForgetsIt)
{
    SLIBErrorSet(0x0100, "t.c", 3);
    testing::internal::CaptureStdout();
    SLIBErrorTracePrint();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
    // The text is made once, when first printed, and kept until the next set.
    testing::internal::CaptureStdout();
    SLIBErrorTracePrint();
    // The second print repeats the first text exactly.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);

    SLIBErrorTraceFree();
    testing::internal::CaptureStdout();
    SLIBErrorTracePrint();
    // After the free, printing writes nothing until a new error is set.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    SLIBErrorTraceFree();  // twice is harmless
}

TEST_F(ErrorStateTest, TruncateSyncEmptiesAnExistingFileAndIgnoresNull)
{
    fs::path log = dir / "update.log";
    std::ofstream(log) << "old contents\n";
    EXPECT_EQ(SLIBFileTruncateSync(log.c_str()), 0);
    EXPECT_EQ(fs::file_size(log), 0u);
    EXPECT_EQ(SLIBFileTruncateSync(nullptr), 0);
    // A path inside a missing directory also gives 0.
    EXPECT_EQ(SLIBFileTruncateSync((dir / "missing" / "x").c_str()), 0);
}

TEST_F(ErrorStateTest, LogSetAppendsTextUnchangedAndCreatesTheFile)
{
    fs::path log = dir / "update.log";
    // The text is written as given, with '%' not taken as a format, and each call adds one line
    // feed.
    ASSERT_EQ(SLIBErrorLogSet(log.c_str(), "100% done %s"), 0);
    ASSERT_EQ(SLIBErrorLogSet(log.c_str(), "second"), 0);
    EXPECT_EQ(read_file(log), "100% done %s\nsecond\n");
}

TEST_F(ErrorStateTest, LogSetFailures)
{
    EXPECT_EQ(SLIBErrorLogSet(nullptr, "x"), -1);
    // A null path and a null text both give 0x0D00, the code of ERR_BAD_PARAMETER. A missing
    // directory gives 0x0900.
    EXPECT_EQ(SLIBErrorGet(), 0x0D00);
    EXPECT_EQ(SLIBErrorLogSet((dir / "x").c_str(), nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), 0x0D00);
    EXPECT_EQ(SLIBErrorLogSet((dir / "no" / "such").c_str(), "x"), -1);
    EXPECT_EQ(SLIBErrorGet(), 0x0900);
    // /dev/full is used only where it exists. Every write to it fails, and the failure gives
    // 0x0B00.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(SLIBErrorLogSet("/dev/full", "x"), -1);
        EXPECT_EQ(SLIBErrorGet(), 0x0B00);
    }
}

}  // namespace
