// The run state starts afresh with every run: a second run in the same process does not see
// the options or findings of the first.
#include <string>

#include "run/run.h"
#include "sandbox_fixture.h"
#include "updater.h"

namespace {

using MainTest = storalis::test::SandboxFixture;

TEST_F(MainTest, SecondRunStartsFromTheInitialState)
{
    sb().mkdir("/volume1/upd@te");
    const storalis::test::RunResult run = sb().call([] {
        char name[] = "updater", group[] = "-g", volumeOption[] = "-v", volume[] = "/nowhere";
        char *first[] = {name, group, volumeOption, volume, nullptr};
        const int firstCode = UPDTMain(4, first);
        char *second[] = {name, nullptr};
        const int secondCode = UPDTMain(1, second);
        storalis::test::Sandbox::report(std::to_string(firstCode) + " " + std::to_string(secondCode) + " " +
                                        UPDTState()->volume + " " + std::to_string(UPDTState()->groupUpdate));
        return 0;
    });
    ASSERT_TRUE(run.ok()) << run;
    // The first cannot enter /nowhere/upd@te; the second enters /volume1/upd@te and, no longer a
    // group update, has the package analysed (it has no VERSION file).
    EXPECT_EQ(run.report, "3 7 /volume1 0\n") << all_messages();
    EXPECT_TRUE(logged_fn("ErrUPDTIAnalyze_WholeSystem", "the file [/volume1/upd@te/VERSION]")) << all_messages();
}

} // namespace
