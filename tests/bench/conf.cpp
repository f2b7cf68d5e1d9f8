// Cost of reading and setting keys in a 10,000-line key-value file: each call should be about one
// pass over the file (plus the fsync of the rewrite).
#include <benchmark/benchmark.h>

#include "temp_dir.h"
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sdk/conf.h>
#include <sdk/strhash.h>

namespace {

constexpr int file_lines = 10000;

// Writes file_lines lines of the form key_N="value number N" into settings.conf, so key_5000 sits
// in the middle and key_9999 is last.
class BenchFile {
public:
    BenchFile() : path_(dir_.file("settings.conf"))
    {
        std::ofstream out(path_);
        for (int i = 0; i < file_lines; ++i)
            out << "key_" << i << "=\"value number " << i << "\"\n";
    }
    const char *path() const { return path_.c_str(); }

private:
    // Declared before path_ so it is built first, since path_ is initialised from it.
    storalis::test::TempDir dir_{"conf-bench"};
    std::string path_;
};

void BM_GetKeyValueLastLine(benchmark::State &state)
{
    BenchFile file;
    char value[64];
    for (auto _ : state) {
        // key_9999 is the last line, so each read passes over the whole file.
        int result = SLIBFileGetKeyValue(file.path(), "key_9999", value, sizeof value, 0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GetKeyValueLastLine)->Unit(benchmark::kMillisecond);

void BM_SetKeyValueMiddle(benchmark::State &state)
{
    BenchFile file;
    int round = 0;
    for (auto _ : state) {
        // A different value each round, so no call rewrites the same text.
        std::string value = std::to_string(++round);
        int result = SLIBFileSetKeyValue(file.path(), "key_5000", value.c_str(), "%s=\"%s\"\n");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SetKeyValueMiddle)->Unit(benchmark::kMillisecond);

void BM_SetKeysThousand(benchmark::State &state)
{
    BenchFile file;
    for (auto _ : state) {
        // Building the hash is left out of the timing, so only SLIBFileSetKeys is measured.
        state.PauseTiming();
        SLIBSTRHASH *set = SLIBSzHashAlloc(0);
        for (int i = 0; i < 1000; ++i) {
            // Half replace existing keys spread over the file, half are appended.
            std::string key = i % 2 == 0 ? "key_" + std::to_string(i * 10) : "new_" + std::to_string(i);
            SLIBSzHashSetValue(&set, key.c_str(), "changed");
        }
        state.ResumeTiming();
        int result = SLIBFileSetKeys(file.path(), set, nullptr, "%s=\"%s\"\n");
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        SLIBSzHashFree(set);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetKeysThousand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
