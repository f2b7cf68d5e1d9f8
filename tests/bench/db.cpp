// The keyed record store against what it caches: a get by name in a store of 10,000 records
// beside a linear scan of a 10,000-line passwd-style file for the same names (the store should
// be at least ten times faster), and put, get and a full cursor walk per record.
#include <benchmark/benchmark.h>

#include "temp_dir.h"
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sdk/db.h>

namespace {

constexpr int records = 10000;

std::string user_name(int i)
{
    return "user" + std::to_string(i);
}

std::string passwd_line(int i)
{
    return user_name(i) + ":x:" + std::to_string(1000 + i) + ":100:" + user_name(i) + ":/home/" + user_name(i) +
           ":/bin/sh";
}

// Names to look up, spread over the whole file in a fixed shuffled order.
std::vector<std::string> lookup_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < records; ++i)
        names.push_back(user_name(i));
    std::shuffle(names.begin(), names.end(), std::mt19937(2026));
    return names;
}

// A directory of its own with the passwd file and the store built from it.
class Fixture {
public:
    Fixture()
    {
        std::ofstream passwd(passwd_path());
        for (int i = 0; i < records; ++i)
            passwd << passwd_line(i) << '\n';
        passwd.close();
        KIVOBDB *h = KIVOBDbOpen(store_path().c_str(), O_RDWR | O_CREAT, 0);
        for (int i = 0; i < records; ++i) {
            const std::string key = user_name(i);
            const std::string value = passwd_line(i);
            KIVOBDbSet(h, key.c_str(), static_cast<int>(key.size()) + 1, value.data(), static_cast<int>(value.size()));
        }
        KIVOBDbClose(h);
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    std::string passwd_path() const { return dir_.file("passwd"); }
    std::string store_path() const { return dir_.file("passwd.db"); }
    std::string fresh_path() const { return dir_.file("fresh.db"); }

private:
    storalis::test::TempDir dir_{"bench_db"};
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// How a name is found without the cache: read the file from its start to the line.
bool scan_passwd(const char *path, const std::string &name, std::string &line_out)
{
    FILE *file = fopen(path, "r");
    if (!file)
        return false;
    char *line = nullptr;
    size_t size = 0;
    bool found = false;
    while (getline(&line, &size, file) > 0) {
        if (strncmp(line, name.c_str(), name.size()) == 0 && line[name.size()] == ':') {
            line_out = line;
            found = true;
            break;
        }
    }
    free(line);
    fclose(file);
    return found;
}

void BM_PasswdScanByName(benchmark::State &state)
{
    const std::vector<std::string> names = lookup_names();
    const std::string path = fixture().passwd_path();
    std::string line;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_passwd(path.c_str(), names[next], line));
        next = (next + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswdScanByName)->Unit(benchmark::kMicrosecond);

void BM_StoreGetByName(benchmark::State &state)
{
    const std::vector<std::string> names = lookup_names();
    KIVOBDB *h = KIVOBDbOpen(fixture().store_path().c_str(), O_RDWR, 0);
    void *buf = nullptr;
    int len = 0;
    size_t next = 0;
    for (auto _ : state) {
        const std::string &name = names[next];
        benchmark::DoNotOptimize(KIVOBDbGet(h, name.c_str(), static_cast<int>(name.size()) + 1, &buf, &len));
        next = (next + 1) % names.size();
    }
    free(buf);
    KIVOBDbClose(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetByName)->Unit(benchmark::kMicrosecond);

// Building a store of 10,000 records; time per record.
void BM_StorePut(benchmark::State &state)
{
    const std::vector<std::string> names = lookup_names();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(fixture().fresh_path());
        state.ResumeTiming();
        KIVOBDB *h = KIVOBDbOpen(fixture().fresh_path().c_str(), O_RDWR | O_CREAT, 0);
        for (const std::string &name : names) {
            const int rc = KIVOBDbSet(h, name.c_str(), static_cast<int>(name.size()) + 1, "x:1000:100", 10);
            benchmark::DoNotOptimize(rc);
        }
        KIVOBDbClose(h);
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_StorePut)->Unit(benchmark::kMillisecond);

// A full cursor walk over the 10,000 records; time per record from the items rate.
void BM_StoreCursorWalk(benchmark::State &state)
{
    KIVOBDB *h = KIVOBDbOpen(fixture().store_path().c_str(), O_RDWR, 0);
    void *key = nullptr;
    void *value = nullptr;
    int key_len = 0;
    int value_len = 0;
    int64_t seen = 0;
    for (auto _ : state) {
        KIVOBDbCursorSetType(h, KIVO_BDB_CURSOR_FIRST);
        while (KIVOBDbCursorGet(h, 1, &key, &key_len, &value, &value_len) == 0) {
            KIVOBDbCursorSetType(h, KIVO_BDB_CURSOR_NEXT);
            ++seen;
        }
    }
    free(key);
    free(value);
    KIVOBDbClose(h);
    state.SetItemsProcessed(seen);
}
BENCHMARK(BM_StoreCursorWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
