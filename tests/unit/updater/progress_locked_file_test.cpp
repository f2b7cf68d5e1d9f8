// The progress record writer: in-place overwrite under an exclusive flock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "run/run.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory of its own, removed afterwards, so the progress file always
// starts out absent and no lock from an earlier test can remain.
class LockedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed and
        // templ then holds the name of the directory it created; a null return means no directory
        // was made and setup stops.
        std::string templ = (fs::temp_directory_path() / "progress.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path() const { return (dir_ / "update.progress").string(); }
    std::string contents() const
    {
        // Reading in binary returns every byte unchanged, so trailing blanks count in the
        // comparisons.
        std::ifstream in(path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(LockedFileTest, CreatesMissingFile)
{
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "A:0:      ", 1), 0);
    EXPECT_EQ(contents(), "A:0:      ");
}

TEST_F(LockedFileTest, ShorterRecordLeavesNoTraceOfLongerOne)
{
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "P:100:      ", 1), 0);
    // The 10-byte record covers bytes 0 to 9 of the earlier 12-byte one; bytes 10 and 11 keep the
    // old record's blanks, giving "R:0:" followed by eight blanks.
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "R:0:      ", 1), 0);
    // Overwritten from offset 0, never truncated: the tail is blanks only.
    EXPECT_EQ(contents(), "R:0:        ");
}

TEST_F(LockedFileTest, NegativeCodeAfterLongerRecord)
{
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "P:100:      ", 1), 0);
    // Both records are 12 bytes long, so "-19" lands exactly where "100" was and nothing is left
    // over.
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "P:-19:      ", 1), 0);
    EXPECT_EQ(contents(), "P:-19:      ");
}

TEST_F(LockedFileTest, UnopenablePathIsMinusOne)
{
    // The directories on the way do not exist, so opening fails even if the writer would create a
    // missing file.
    const std::string missing = (dir_ / "no" / "such" / "file").string();
    EXPECT_EQ(UPDTWriteLockedFile(missing.c_str(), "A:0:      ", 1), -1);
    EXPECT_EQ(UPDTWriteLockedFile(nullptr, "A:0:      ", 1), -1);
}

TEST_F(LockedFileTest, HeldLockGivesMinusTwoWithAndWithoutWaiting)
{
    ASSERT_EQ(UPDTWriteLockedFile(path().c_str(), "A:10:      ", 1), 0);
    // A second, independent descriptor takes the exclusive lock; flock locks belong to the open
    // file, so the writer's own open conflicts with it even inside this process.
    const int holder = open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Both calls must return -2 rather than block; a call that waited for this lock would hang the
    // test.
    EXPECT_EQ(UPDTWriteLockedFile(path().c_str(), "A:100:      ", 0), -2);
    EXPECT_EQ(UPDTWriteLockedFile(path().c_str(), "A:100:      ", 1), -2);
    // Neither refused call changed a byte of the file.
    EXPECT_EQ(contents(), "A:10:      ");
    // Closing the only locking descriptor releases the lock, so a write without waiting succeeds
    // afterwards.
    close(holder);
    EXPECT_EQ(UPDTWriteLockedFile(path().c_str(), "A:100:      ", 0), 0);
    EXPECT_EQ(contents(), "A:100:      ");
}

}  // namespace
