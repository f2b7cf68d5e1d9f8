// The cross build's tests run under qemu-user (the build's CMAKE_CROSSCOMPILING_EMULATOR), which
// emulates one process: it cannot start a program of the target's architecture without the
// host's binfmt_misc, and it answers some system calls unlike a kernel. A test that needs either
// says so and skips there.
#pragma once

#include <gtest/gtest.h>

namespace storalis::test {

#ifdef STORALIS_TESTS_EMULATED
inline constexpr bool kUnderQemuUser = true;
#else
inline constexpr bool kUnderQemuUser = false;
#endif

}  // namespace storalis::test

#define STORALIS_SKIP_UNDER_QEMU_USER(why)                                     \
    do {                                                                       \
        if (storalis::test::kUnderQemuUser)                                    \
            GTEST_SKIP() << "runs under qemu-user, which " << why;             \
    } while (0)
