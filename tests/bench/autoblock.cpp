// Look-up of an address in a 10,000-record auto-block list (the question the login services ask
// at every connection): one locked, mapped pass over 80,000 bytes in two windows.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include "temp_dir.h"
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <sdk/autoblock.h>

namespace {

constexpr int kRecords = 10000;

uint32_t address_of(int i)
{
    return htonl(0x0a000000u + static_cast<uint32_t>(i) + 1);
}

class BenchList {
public:
    BenchList() : path_(dir_.file("kivoIPs.deny"))
    {
        std::ofstream out(path_, std::ios::binary);
        const auto now = static_cast<uint32_t>(time(nullptr));
        for (int i = 0; i < kRecords; ++i) {
            unsigned char bytes[8];
            for (int b = 0; b < 4; ++b)
                bytes[b] = static_cast<unsigned char>(now >> (8 * b));
            const uint32_t address = address_of(i);
            std::memcpy(bytes + 4, &address, 4);
            out.write(reinterpret_cast<const char *>(bytes), sizeof(bytes));
        }
    }
    const char *path() const { return path_.c_str(); }

private:
    storalis::test::TempDir dir_{"autoblock-bench"};
    std::string path_;
};

void find(benchmark::State &state, uint32_t key, int expected)
{
    BenchList list;
    AUTOBLOCK_MMAP_CONTEXT ctx{};
    ctx.prot = PROT_READ;
    ctx.mapFlags = MAP_SHARED;
    ctx.op = AUTOBLOCK_OP_FIND;
    ctx.lockOp = LOCK_SH | LOCK_NB;
    ctx.openFlags = O_RDONLY;
    ctx.size = kRecords * KIVO_AUTOBLOCK_RECORD_SIZE;
    ctx.now = static_cast<int>(time(nullptr));
    ctx.expireSeconds = 86400;
    ctx.path = list.path();
    for (auto _ : state) {
        const int found = AutoBlockIMmapProcess(&ctx, -1, &key);
        if (found != expected) {
            state.SkipWithError("wrong look-up result");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}

// The worst case of a hit: the last record.
void BM_FindLastOf10000(benchmark::State &state)
{
    find(state, address_of(kRecords - 1), 1);
}
BENCHMARK(BM_FindLastOf10000)->Unit(benchmark::kMicrosecond);

// An address that is not blocked: every record is looked at.
void BM_FindAbsentIn10000(benchmark::State &state)
{
    find(state, htonl(0xc0a80001u), 0);
}
BENCHMARK(BM_FindAbsentIn10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
