// Time from KIVOMailSendMessage to its return: the caller pays for two forks and the reaping of
// the short-lived middle process, never for the template, the settings or the mail server.
#include <benchmark/benchmark.h>

#include <sdk/eventlog.h>
#include <sdk/mail.h>

#include <chrono>
#include <string>

#include "sandbox.h"

using storalis::test::RunResult;
using storalis::test::Sandbox;

// The event log stands in here: the failures of the background senders are not what is measured.
extern "C" int KIVOLogSet(int, int, unsigned int, const char *, const char *, const char *, const char *)
{
    return 0;
}

namespace {

constexpr int kCallsPerRun = 50;

// Seconds per call of kCallsPerRun calls in the sandbox, -1 when the run failed.
double mean_call_seconds(Sandbox &sb)
{
    const RunResult result = sb.call([] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerRun; ++i)
            KIVOMailSendMessage("AddressBlocked", nullptr, nullptr, 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        Sandbox::report(std::to_string(took.count() / kCallsPerRun));
        return 0;
    });
    return result.ok() ? std::stod(result.report) : -1.0;
}

void BM_SendMessageReturn(benchmark::State &state)
{
    if (Sandbox::setup_problem()) {
        state.SkipWithError(Sandbox::setup_problem());
        return;
    }
    Sandbox sb;
    // A mail server that is not there: the senders fail in the background.
    sb.write("/etc/kivoinfo.conf", "eventsmtp=\"127.0.0.1\"\neventport=\"2525\"\neventmail1=\"admin@example.test\"\n");
    sb.write("/usr/kivo/kivoman/webman/texts/enu/mails", "[AddressBlocked]\nSubject: s\nbody\n");
    for (auto _ : state) {
        const double seconds = mean_call_seconds(sb);
        if (seconds < 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SendMessageReturn)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
