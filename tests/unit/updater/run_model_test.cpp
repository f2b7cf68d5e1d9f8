// Model tables copied into the run state, and the return to the starting directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run.h"

namespace {

// The class flag, the expected FIS device, and the part and file names of each row in order.
struct ModelCase {
    int junior;
    const char *fisDevice;
    std::vector<std::string> parts;
    std::vector<std::string> files;
};

class SelectModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(SelectModelTest, CopiesTablesOfTheClass)
{
    const ModelCase &c = GetParam();
    // It runs outside the sandbox because it only fills tables held in memory.
    UPDTSelectModel(c.junior);
    EXPECT_EQ(UPDTState()->junior, c.junior);
    EXPECT_STREQ(gszDevMtdPartition, c.fisDevice);
    ASSERT_EQ(UPDTState()->nPatchInfo, static_cast<int>(c.parts.size()));
    for (int i = 0; i < UPDTState()->nPatchInfo; ++i) {
        EXPECT_EQ(UPDTPlanRows()[i].part, c.parts[i]);
        EXPECT_EQ(UPDTPlanRows()[i].file, c.files[i]);
        EXPECT_EQ(UPDTState()->nameDevice[i].name, c.parts[i]);
        // Row i is always paired with /dev/mtd followed by i.
        EXPECT_EQ(UPDTState()->nameDevice[i].device, "/dev/mtd" + std::to_string(i));
        // Every copied row starts out not needing an update.
        EXPECT_EQ(UPDTPlanRows()[i].fneedupdate, 0);
    }
    // The rows after the last stay empty: the null name ends the table.
    for (int i = UPDTState()->nPatchInfo; i <= UPDT_MAX_PATCH_ROWS; ++i) {
        EXPECT_EQ(UPDTPlanRows()[i].part, nullptr);
        EXPECT_EQ(UPDTState()->nameDevice[i].name, nullptr);
    }
}

// The normal class has eight rows with the FIS directory on /dev/mtd7, its last row; the junior
// class has six rows, without AllLib.tgz and kivocfg, and uses /dev/mtd5.
INSTANTIATE_TEST_SUITE_P(
    Classes, SelectModelTest,
    ::testing::Values(
        ModelCase{0, "/dev/mtd7",
                  {"RedBoot", "zImage", "rd.gz", "AllLib.tgz", "vendor", "kivocfg", "RedBoot Config", "FIS Directory"},
                  {"RedBoot.msys", "zImage", "rd.bin", "AllLib.tgz", "vendor", "kivocfg", "RedBoot Config",
                   "FIS Directory"}},
        ModelCase{1, "/dev/mtd5",
                  {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"},
                  {"RedBoot.msys", "zImage", "rd.bin", "vendor", "RedBoot Config", "FIS Directory"}}));

TEST(SelectModelTest, NormalAfterJuniorLeavesNoJuniorRow)
{
    UPDTSelectModel(1);
    // The normal tables replace the junior rows, so row 3 is AllLib.tgz again and there are eight
    // rows, not six.
    UPDTSelectModel(0);
    EXPECT_EQ(UPDTState()->nPatchInfo, 8);
    EXPECT_STREQ(UPDTPlanRows()[3].part, "AllLib.tgz");
}

TEST(ReturnToStartTest, FailureOverridesEveryCode)
{
    // The working directory is saved so the test can return to it, as UPDTReturnToStart changes
    // it.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    const int dir = open(".", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    for (const int code : {0, 10, 17, 20, 24}) {
        // With a valid directory descriptor, each code passes through unchanged.
        EXPECT_EQ(UPDTReturnToStart(dir, code), code);
        // Not a directory (or no descriptor at all): the run cannot come back.
        EXPECT_EQ(UPDTReturnToStart(-1, code), UPDT_ERR_RETURN_CWD);
    }
    char plain[] = "/tmp/run_model_test.XXXXXX";
    const int file = mkstemp(plain);
    ASSERT_GE(file, 0);
    // A descriptor of a regular file cannot be entered, so it gives the same failure code as -1.
    EXPECT_EQ(UPDTReturnToStart(file, 0), UPDT_ERR_RETURN_CWD);
    close(file);
    unlink(plain);
    close(dir);
    // Returns to the directory saved at the start.
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace
