// Model tables copied into the run state, and the return to the starting directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "updater.h"

namespace {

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
    UPDTSelectModel(c.junior);
    EXPECT_EQ(gblJunior, c.junior);
    EXPECT_STREQ(gszDevMtdPartition, c.fisDevice);
    ASSERT_EQ(gnPatchInfo, static_cast<int>(c.parts.size()));
    for (int i = 0; i < gnPatchInfo; ++i) {
        EXPECT_EQ(gPatchInfo[i].part, c.parts[i]);
        EXPECT_EQ(gPatchInfo[i].file, c.files[i]);
        EXPECT_EQ(gNameDevice[i].name, c.parts[i]);
        EXPECT_EQ(gNameDevice[i].device, "/dev/mtd" + std::to_string(i));
        EXPECT_EQ(gPatchInfo[i].fneedupdate, 0);
    }
    // The rows after the last stay empty: the null name ends the table.
    for (int i = gnPatchInfo; i <= UPDT_MAX_PATCH_ROWS; ++i) {
        EXPECT_EQ(gPatchInfo[i].part, nullptr);
        EXPECT_EQ(gNameDevice[i].name, nullptr);
    }
}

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
    UPDTSelectModel(0);
    EXPECT_EQ(gnPatchInfo, 8);
    EXPECT_STREQ(gPatchInfo[3].part, "AllLib.tgz");
}

TEST(ReturnToStartTest, FailureOverridesEveryCode)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    const int dir = open(".", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    for (const int code : {0, 10, 17, 20, 24}) {
        EXPECT_EQ(UPDTReturnToStart(dir, code), code);
        // Not a directory (or no descriptor at all): the run cannot come back.
        EXPECT_EQ(UPDTReturnToStart(-1, code), UPDT_ERR_RETURN_CWD);
    }
    char plain[] = "/tmp/run_model_test.XXXXXX";
    const int file = mkstemp(plain);
    ASSERT_GE(file, 0);
    EXPECT_EQ(UPDTReturnToStart(file, 0), UPDT_ERR_RETURN_CWD);
    close(file);
    unlink(plain);
    close(dir);
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace
