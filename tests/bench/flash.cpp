// The flash update on a 16 MiB simulated flash with 8 partitions: a whole update by the real
// updater, and its write-and-verify phase (16 KiB writes, 8 KiB read-back compares, progress
// records) side by side with dd followed by cmp of the same bytes on the same device files.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "builders.h"
#include "flash/flash.h"
#include "sandbox_fixture.h"
#include "run/run.h"

extern char **environ;

namespace {

using namespace storalis::test;

constexpr uint32_t kBlock = 65536;
constexpr const char *kWorkDir = "/volume1/upd@te";

struct Rewrite {
    const char *file;
    int device;
    size_t bytes;
};

// The images of a release that rewrites the four large partitions (about 12 MiB of 16).
const std::vector<Rewrite> kRewrites = {
    {"RedBoot.msys", 0, 200000}, {"zImage", 1, 1000000}, {"rd.bin", 2, 2500000}, {"AllLib.tgz", 3, 8000000}};

std::map<std::string, std::string> images()
{
    std::map<std::string, std::string> files;
    for (const Rewrite &r : kRewrites)
        files[r.file] = pattern(std::string("new ") + r.file, r.bytes);
    return files;
}

std::string device(int i) { return "/dev/mtd" + std::to_string(i); }
std::string image(const Rewrite &r) { return std::string(kWorkDir) + "/" + r.file; }

// Device files as plain files (no simulator state): what is measured is the program's own
// copying and comparing, not the simulator's bookkeeping per call.
void plain_devices(Sandbox &sb)
{
    const FlashSetup sixteen_mib = full_size_flash(2);
    for (const Rewrite &r : kRewrites)
        sb.write(device(r.device), std::string(sixteen_mib.partitions[size_t(r.device)].blocks * kBlock, '\xFF'));
    PackageSetup package;
    package.images = images();
    build_package(sb, package);
}

int run_quiet(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs phase in the sandbox and returns the seconds it took there (or -1 when it failed).
double timed_in_sandbox(Sandbox &sb, bool (*phase)())
{
    const RunResult result = sb.call([phase] {
        const auto start = std::chrono::steady_clock::now();
        if (!phase())
            return 1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        Sandbox::report(std::to_string(took.count()));
        return 0;
    });
    return result.ok() ? std::stod(result.report) : -1.0;
}

bool write_and_verify()
{
    snprintf(UPDTDriverState()->workDir, sizeof UPDTDriverState()->workDir, "%s", kWorkDir);
    uint64_t total = 0;
    for (const Rewrite &r : kRewrites)
        total += 2 * r.bytes;
    flash::write_progress() = {total, 0, -1};
    for (const Rewrite &r : kRewrites) {
        if (UPDTCopyFile(image(r).c_str(), device(r.device).c_str(), r.bytes, UPDT_WRITE_CHUNK) != 0 ||
            UPDTVerifyFile(image(r).c_str(), device(r.device).c_str(), r.bytes, UPDT_VERIFY_CHUNK) != 0)
            return false;
    }
    return true;
}

bool dd_then_cmp()
{
    for (const Rewrite &r : kRewrites) {
        if (run_quiet({"/bin/dd", "if=" + image(r), "of=" + device(r.device), "bs=16384", "conv=notrunc"}) != 0 ||
            run_quiet({"/usr/bin/cmp", "-n", std::to_string(r.bytes), image(r), device(r.device)}) != 0)
            return false;
    }
    return true;
}

std::map<std::string, double> g_seconds; // mean per benchmark, for the ratio

void measure(benchmark::State &state, const char *name, bool (*phase)())
{
    if (Sandbox::setup_problem()) {
        state.SkipWithError(Sandbox::setup_problem());
        return;
    }
    Sandbox sb;
    plain_devices(sb);
    double sum = 0;
    for (auto _ : state) {
        const double seconds = timed_in_sandbox(sb, phase);
        if (seconds < 0) {
            state.SkipWithError("the phase failed");
            return;
        }
        state.SetIterationTime(seconds);
        sum += seconds;
    }
    g_seconds[name] = sum / double(state.iterations());
    int64_t bytes = 0;
    for (const Rewrite &r : kRewrites)
        bytes += 2 * int64_t(r.bytes); // written once, read back once
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_WriteAndVerify(benchmark::State &state) { measure(state, "write+verify", write_and_verify); }
void BM_DdThenCmp(benchmark::State &state) { measure(state, "dd+cmp", dd_then_cmp); }

// A whole update (analysis, backup of 16 MiB, resize-free write and verify, migration) by
// the real program on the simulated kernel.
void BM_FullUpdate(benchmark::State &state)
{
    if (Sandbox::setup_problem()) {
        state.SkipWithError(Sandbox::setup_problem());
        return;
    }
    const std::string program = host_file(UPDATER_PATH);
    for (auto _ : state) {
        Sandbox sb;
        build_appliance(sb, ApplianceSetup{});
        build_flash(sb, full_size_flash(2));
        PackageSetup package;
        package.images = images();
        build_package(sb, package);
        fake_update_tools(sb);
        sb.write(std::string(kWorkDir) + "/updater", program, 0755);
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = sb.run({std::string(kWorkDir) + "/updater"});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result.status != 0) {
            state.SkipWithError("the update failed");
            return;
        }
        state.SetIterationTime(took.count());
    }
}

BENCHMARK(BM_WriteAndVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DdThenCmp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds.count("write+verify") && g_seconds.count("dd+cmp") && g_seconds["dd+cmp"] > 0) {
        const double ratio = g_seconds["write+verify"] / g_seconds["dd+cmp"];
        std::printf("write+verify %.1f ms, dd+cmp %.1f ms, ratio %.2f (limit 1.50)\n", 1000 * g_seconds["write+verify"],
                    1000 * g_seconds["dd+cmp"], ratio);
    }
    return 0;
}
