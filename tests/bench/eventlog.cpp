// Appends per second to one event log (the system log at its usual 65536-byte limit, so the
// log wraps and old records give way), by one process and by eight at once. Each iteration
// appends a batch inside the sandbox; only the batch is timed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sdk/eventlog.h>

#include "sandbox.h"

using namespace storalis::test;

namespace {

constexpr int kBatch = 4000;

int append(int writer, int count)
{
    int failed = 0;
    for (int n = 0; n < count; ++n) {
        std::string text = "writer " + std::to_string(writer) + " event " + std::to_string(n);
        failed += KIVOLogSet(1, 1, 0x11800E02, text.c_str(), "bench", nullptr, nullptr) != 0;
    }
    return failed;
}

// Seconds that writers processes take to append kBatch records between them.
int timed_batch(int writers)
{
    auto began = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(append(w, kBatch / writers) == 0 ? 0 : 1);
        children.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        failed += status != 0;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    Sandbox::report(std::to_string(took.count()));
    return failed;
}

void BM_EventLogAppend(benchmark::State &state)
{
    const int writers = static_cast<int>(state.range(0));
    Sandbox sb;
    sb.write("/etc/kivolog.conf", "syslogfile\t=\t\"/var/log/kivosys.log\"\nsyslogfilesize_MAX\t=\t\"65536\"\n");
    sb.write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
    for (auto _ : state) {
        RunResult r = sb.call([&] { return timed_batch(writers); });
        if (!r.ok()) {
            state.SkipWithError("an append failed");
            return;
        }
        state.SetIterationTime(std::strtod(r.report.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EventLogAppend)->Arg(1)->Arg(8)->ArgName("writers")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
