// The port chooses its backend once per process, at its first call.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "sim_fixture.h"

namespace kernel_test {
namespace {

using BackendChoice = SimTest;

// The state file named in the environment selects the simulator at the first call; removing the
// variable afterwards changes nothing, and uptime still comes from the state.
TEST_F(BackendChoice, TheSimulatorStaysWhenTheEnvironmentChanges)
{
    state("uptime 7\n");
    ASSERT_EQ(KernelSimActive(), 1);
    ::unsetenv(KERNEL_SIM_STATE_ENV);
    EXPECT_EQ(KernelSimActive(), 1);
    long seconds = 0;
    ASSERT_EQ(KernelUptime(&seconds), 0);
    EXPECT_EQ(seconds, 7);
    EXPECT_EQ(last_journal(), "uptime - seconds=7 -> 0");
}

TEST_F(BackendChoice, TheRealKernelStaysWhenAStateFileAppears)
{
    ::unsetenv(KERNEL_SIM_STATE_ENV);
    // Forces the choice while no state is named, so the state file set up below comes too late to
    // matter.
    kport::choose_backend();
    ASSERT_EQ(KernelSimActive(), 0);
    put_file(state_path(), "uptime 7\n");
    ::setenv(KERNEL_SIM_STATE_ENV, state_path().c_str(), 1);
    EXPECT_EQ(KernelSimActive(), 0);
    // Sync belongs to the simulator, so with the real kernel chosen it fails with ENOSYS.
    EXPECT_EQ(KernelSimSync(), -1);
    EXPECT_EQ(errno, ENOSYS);
}

TEST_F(BackendChoice, AForkedChildChoosesFromItsOwnEnvironment)
{
    ::unsetenv(KERNEL_SIM_STATE_ENV);
    kport::choose_backend();
    ASSERT_EQ(KernelSimActive(), 0);
    put_file(state_path(), "uptime 7\n");
    ::setenv(KERNEL_SIM_STATE_ENV, state_path().c_str(), 1);
    // The child chooses again from its inherited environment, which now names the state, so it
    // sees the simulator and uptime 7. Exit status 0 means all three checks held.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long seconds = 0;
        ::_exit(KernelSimActive() == 1 && KernelUptime(&seconds) == 0 && seconds == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The child's choice leaves the parent's unchanged.
    EXPECT_EQ(KernelSimActive(), 0);
}

}  // namespace
}  // namespace kernel_test
