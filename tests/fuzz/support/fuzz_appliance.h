// For harnesses of code that reads the appliance's fixed paths (/etc, /tmp, /var, /usr/kivo...):
// the process enters the test sandbox once, so every input is written to, and read back from,
// the sandbox's own files and never the host's (put_file and get_file of fuzz_support.h).
// Including this header makes the harness's LLVMFuzzerInitialize: it enters the sandbox, then
// runs the harness's prepare_appliance() if the harness defines one.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <memory>

#include "sandbox.h"

namespace storalis::fuzz {

// Enters the sandbox (once; later calls do nothing). Call from LLVMFuzzerInitialize. The
// sandbox is left and removed when the process exits.
inline void enter_appliance()
{
    static std::unique_ptr<storalis::test::Sandbox> sandbox;
    if (sandbox)
        return;
    if (const char *problem = storalis::test::Sandbox::setup_problem()) {
        fprintf(stderr, "sandbox unavailable: %s\n", problem);
        abort();
    }
    sandbox = std::make_unique<storalis::test::Sandbox>();
    sandbox->enter();
    // Events name this user, without a look-up in the accounts.
    setenv("USERNAME", "fuzz", 1);
}

// The harness's own set-up inside the sandbox (files every input needs); optional.
__attribute__((weak)) void prepare_appliance();

}  // namespace storalis::fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    storalis::fuzz::enter_appliance();
    if (storalis::fuzz::prepare_appliance)
        storalis::fuzz::prepare_appliance();
    return 0;
}
