#include <string>
#include <vector>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {
constexpr const char *kName = "UPDTExecuteArgv";
}  // namespace

// Paths from the command line (working directory, volume) reach the program
// as plain arguments, never through a shell. The child keeps the caller's
// streams and environment.
extern "C" int UPDTExecuteArgv(const char *const argv[])
{
    if (argv == nullptr || argv[0] == nullptr) {
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        std::vector<std::string> args;
        for (int i = 0; argv[i] != nullptr; ++i) {
            args.emplace_back(argv[i]);
        }
        const slib::RunResult result = slib::run_program(argv);
        return UPDTExecStatus(kName, slib::command_text(args).c_str(), result.status);
    });
}
