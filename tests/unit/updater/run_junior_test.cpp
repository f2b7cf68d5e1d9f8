// The model class: platform id first, then the hardware version line.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "run/run.h"

namespace {

using SandboxedTest = storalis::test::SandboxFixture;

// One case: its name, the unique id, the hardware version file and the class that is expected.
struct JuniorCase {
    const char *name;
    std::optional<std::string> unique;      // value in /etc.defaults/kivoinfo.conf; none: no key
    std::optional<std::string> hwVersion;   // whole kivo_hw_version file; none: absent
    int junior;
};

class JuniorTest : public SandboxedTest, public ::testing::WithParamInterface<JuniorCase> {};

TEST_P(JuniorTest, DecidesClass)
{
    const JuniorCase &c = GetParam();
    // For the case with no id, the file holds another key only.
    sb().write("/etc.defaults/kivoinfo.conf", c.unique ? "unique=\"" + *c.unique + "\"\n" : "other=\"1\"\n");
    if (c.hwVersion) {
        sb().write("/proc/sys/kernel/kivo_hw_version", *c.hwVersion);
    } else {
        sb().remove("/proc/sys/kernel/kivo_hw_version");
    }
    // Copied into a local so the lambda can capture it by value.
    const int expected = c.junior;
    in_sandbox([expected] { EXPECT_EQ(KIVOIsJunior(), expected); });
}

// In these cases, an id starting with "sdkdebug" (case-sensitive) or the id kivotech_arm_junior
// gives 1 without the hardware file; kivotech_arm_x7 is decided by a hardware line ending in "-j"
// after the newline is dropped; short, missing or 120-character ids give 0 whatever the hardware
// says; each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, JuniorTest,
    ::testing::Values(JuniorCase{"sdkdebug", "sdkdebug_x", "X7-j\n", 1},
                      JuniorCase{"sdkdebug_case_sensitive", "SDKDEBUG_x", "X7\n", 0},
                      JuniorCase{"junior_suffix", "kivotech_arm_junior", std::nullopt, 1},
                      JuniorCase{"hardware_j", "kivotech_arm_x7", "X7-j\n", 1},
                      JuniorCase{"hardware_not_j", "kivotech_arm_x7", "X7-k\n", 0},
                      JuniorCase{"hardware_only_j", "kivotech_arm_x7", "-j\n", 1},
                      JuniorCase{"hardware_too_short", "kivotech_arm_x7", "j\n", 0},
                      JuniorCase{"hardware_empty", "kivotech_arm_x7", "", 0},
                      // Without a newline the last character is not dropped.
                      JuniorCase{"hardware_no_newline", "kivotech_arm_x7", "X7-j", 1},
                      JuniorCase{"hardware_missing", "kivotech_arm_x7", std::nullopt, 0},
                      JuniorCase{"short_id_ignores_hardware", "abcde", "X7-j\n", 0},
                      JuniorCase{"no_id_ignores_hardware", std::nullopt, "X7-j\n", 0},
                      JuniorCase{"over_long_id_ignores_hardware", std::string(120, 'a'), "X7-j\n", 0},
                      JuniorCase{"long_hardware_line", "kivotech_arm_x7", std::string(300, 'v') + "-j\n", 0}),
    [](const ::testing::TestParamInfo<JuniorCase> &param) { return std::string(param.param.name); });

}  // namespace
