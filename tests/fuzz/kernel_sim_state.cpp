// The kernel simulator's state file, which the simulator rewrites after every change: any text it
// accepts is written back as a text that reads into the same state (the written form is a fixed
// point), and a refusal always names its reason.
#include <string>

#include "kernel/sim/sim.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string error;
    const std::optional<ksim::State> state = ksim::parse_state(text, &error);
    if (!state) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string written = ksim::format_state(*state);
    std::string again_error;
    const std::optional<ksim::State> again = ksim::parse_state(written, &again_error);
    if (!again)
        fprintf(stderr, "written form refused: %s\n%s", again_error.c_str(), written.c_str());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(ksim::format_state(*again) == written);
    return 0;
}
