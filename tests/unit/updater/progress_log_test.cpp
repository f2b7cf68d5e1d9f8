// Progress records, the message file and the update log at their fixed places.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "run/run.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

class ProgressLogTest : public SandboxedTest {};

TEST_F(ProgressLogTest, ProgressFileIsCreatedAndOverwrittenInPlace)
{
    // With the file removed, the first UPDTSetProgress call has to create it.
    sb().remove(UPDT_PROGRESS_FILE);
    in_sandbox([] {
        EXPECT_EQ(UPDTSetProgress('P', 100), 0);
        EXPECT_EQ(UPDTSetProgress('R', 0), 0);
    });
    // The shorter 'R' record overwrites the longer 'P' record from the start, leaving 12 bytes
    // exactly as the locked-file writer does.
    EXPECT_EQ(sb().read(UPDT_PROGRESS_FILE), "R:0:        ");
    in_sandbox([] { EXPECT_EQ(UPDTSetProgress('P', -19), 0); });
    EXPECT_EQ(sb().read(UPDT_PROGRESS_FILE), "P:-19:      ");
}

TEST_F(ProgressLogTest, LogLinesCarryTimeStampAndTab)
{
    in_sandbox([] {
        UPDTLog("Start of the update...");
        // The "%s" must appear literally in the log, so the message is written as plain text and
        // not used as a format string.
        UPDTLog("100% done, %s kept as is");
        // A null message must add no line; the regex below fails on any extra line.
        UPDTLog(nullptr);
    });
    const std::string log = sb().read(UPDT_LOG_FILE);
    // regex_match needs the whole log to match, so exactly these two lines exist, each holding a
    // date, a time, a tab, the text and a newline.
    const std::regex lines(
        "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\tStart of the update\\.\\.\\.\n"
        "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\t100% done, %s kept as is\n");
    EXPECT_TRUE(std::regex_match(log, lines)) << log;
}

// The size of the log before rotation and whether rotation has to empty it.
struct RotateCase {
    size_t size;
    bool emptied;
};

class LogRotateTest : public SandboxedTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(LogRotateTest, EmptiesOnlyAbove10000Bytes)
{
    const std::string old(GetParam().size, 'x');
    sb().write(UPDT_LOG_FILE, old);
    in_sandbox([] { UPDTLogRotate(); });
    EXPECT_EQ(sb().read(UPDT_LOG_FILE), GetParam().emptied ? "" : old);
}

// 10000 bytes are kept and 10001 emptied, so only a log strictly larger than 10000 bytes is
// cleared; an empty log is left as it is.
INSTANTIATE_TEST_SUITE_P(Sizes, LogRotateTest,
                         ::testing::Values(RotateCase{0, false}, RotateCase{10000, false}, RotateCase{10001, true}));

TEST_F(ProgressLogTest, RotateLeavesMissingLogMissing)
{
    sb().remove(UPDT_LOG_FILE);
    in_sandbox([] { UPDTLogRotate(); });
    // Rotation never creates a log that was not there.
    EXPECT_FALSE(sb().exists(UPDT_LOG_FILE));
}

TEST_F(ProgressLogTest, ExtraMessageIsAddedOrReplaced)
{
    sb().remove(UPDT_MESSAGE_FILE);
    // With no message file, the call returns 1 and creates the file holding only the extramsg
    // line.
    in_sandbox([] { EXPECT_EQ(UPDTSetExtraMsg(UPDT_MSG_UPTIME), 1); });
    EXPECT_EQ(sb().read(UPDT_MESSAGE_FILE),
              "extramsg=\"To perform upgrade task, you have to REBOOT your Storalis first.\"\n");
    // An existing extramsg line is replaced in place, while other keys stay as they are and in
    // their order.
    sb().write(UPDT_MESSAGE_FILE, "other=\"kept\"\nextramsg=\"old\"\n");
    in_sandbox([] { EXPECT_EQ(UPDTSetExtraMsg(UPDT_MSG_REBOOT_NOW), 1); });
    EXPECT_EQ(sb().read(UPDT_MESSAGE_FILE),
              "other=\"kept\"\nextramsg=\"Please reboot the system and upgrade immediately.\"\n");
}

}  // namespace
