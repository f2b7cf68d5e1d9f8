// Cost of a sandbox: making and removing the scenario, and one program or function run in it.
#include <benchmark/benchmark.h>

#include "builders.h"
#include "sandbox.h"

using namespace storalis::test;

// Each iteration builds a Sandbox and lets it go out of scope, so the time covers both its
// construction and its destruction. Passing dir() to DoNotOptimize keeps the compiler from
// dropping the otherwise unused object.
static void BM_SandboxCreateRemove(benchmark::State& state) {
    for (auto _ : state) {
        Sandbox sb;
        benchmark::DoNotOptimize(sb.dir());
    }
}
BENCHMARK(BM_SandboxCreateRemove)->Unit(benchmark::kMillisecond);

// The Sandbox is made inside the loop, so each timing covers setup and removal as well as the run
// of /bin/true.
static void BM_SandboxRunTrue(benchmark::State& state) {
    for (auto _ : state) {
        Sandbox sb;
        auto r = sb.run({"/bin/true"});
        if (!r.ok()) state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_SandboxRunTrue)->Unit(benchmark::kMillisecond);

// The Sandbox is built once, outside the loop, so only the call is timed.
static void BM_SandboxCall(benchmark::State& state) {
    Sandbox sb;
    for (auto _ : state) {
        auto r = sb.call([] { return 0; });
        if (!r.ok()) state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_SandboxCall)->Unit(benchmark::kMillisecond);

// Each iteration builds the whole scenario before a trivial run: the appliance, the flash and a
// package of model images.
static void BM_ScenarioWithApplianceFlashAndPackage(benchmark::State& state) {
    for (auto _ : state) {
        Sandbox sb;
        build_appliance(sb);
        build_flash(sb, normal_flash());
        PackageSetup package;
        package.images = model_images(false, 100000);
        build_package(sb, package);
        auto r = sb.run({"/bin/true"});
        if (!r.ok()) state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_ScenarioWithApplianceFlashAndPackage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
