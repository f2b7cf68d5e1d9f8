// The cross build's tests run under qemu-user (the build's CMAKE_CROSSCOMPILING_EMULATOR), which
// emulates one process: a program of the build that a test starts must be started through it too
// (the host need not have binfmt_misc), and some system calls are answered unlike a kernel would
// (ptrace, ethtool). A test that needs one of those says so and skips there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace storalis::test {

#ifdef STORALIS_TESTS_EMULATED
inline constexpr bool kUnderQemuUser = true;
inline constexpr std::string_view kEmulator = STORALIS_EMULATOR;  // words split by "|"
#else
inline constexpr bool kUnderQemuUser = false;
inline constexpr std::string_view kEmulator;
#endif

// The command that runs a program of this build here: itself, or through the emulator.
inline std::vector<std::string> build_program(std::vector<std::string> argv)
{
    std::vector<std::string> command;
    for (std::string_view rest = kEmulator; !rest.empty();) {
        const size_t bar = rest.find('|');
        command.emplace_back(rest.substr(0, bar));
        rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    }
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace storalis::test

#define STORALIS_SKIP_UNDER_QEMU_USER(why)                                     \
    do {                                                                       \
        if (storalis::test::kUnderQemuUser)                                    \
            GTEST_SKIP() << "runs under qemu-user, which " << why;             \
    } while (0)
