// The string containers against the standard library doing the same work, and upper-casing
// a megabyte of UTF-8. Pushes and hash operations should stay within a small factor of
// std::vector<std::string> and std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <sdk/strhash.h>
#include <sdk/strlist.h>
#include <sdk/unicode.h>

namespace {

// The number of names each push or insert benchmark adds per iteration, and so the item count it
// reports per iteration.
constexpr int operations = 100000;

// Names as configuration keys and account names look, in a shuffled order.
std::vector<std::string> numbered_names(size_t count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back("user_" + std::to_string(i) + "_name");
    // The fixed seed gives every run the same order, so results compare across runs. The shuffle
    // keeps insertion order from following the numbering.
    std::shuffle(names.begin(), names.end(), std::mt19937(2026));
    return names;
}

// Random lower-case names of 12 letters.
std::vector<std::string> random_names(size_t count)
{
    std::mt19937 random(2026);
    // Each name starts as twelve 'a's and every letter is then overwritten, so all names are
    // exactly 12 bytes.
    std::vector<std::string> names(count, std::string(12, 'a'));
    for (std::string &name : names) {
        for (char &c : name)
            c = static_cast<char>('a' + random() % 26);
    }
    return names;
}

const std::vector<std::string> &texts()
{
    // This is built once on first use and then shared by all four push and insert benchmarks, so
    // they all see the same 100000 names.
    static const std::vector<std::string> made = numbered_names(operations);
    return made;
}

// Keys for the hash benchmarks: range(0) keys, numbered (range(1) 0) or random (1).
const std::vector<std::string> &keys(const benchmark::State &state)
{
    // This caches the last key set, tagged by the (keys, random) pair it was made for. The initial
    // {-1, -1} matches no registered pair, so the first call always builds. Because hash_set_get
    // runs {1000,0}, {100000,0} and {100000,1} before unordered_map_set_get starts again at
    // {1000,0}, each benchmark rebuilds the set three times.
    static std::vector<std::string> made;
    static std::pair<int64_t, int64_t> made_for{-1, -1};
    if (made_for != std::pair{state.range(0), state.range(1)}) {
        const auto count = static_cast<size_t>(state.range(0));
        made = state.range(1) == 0 ? numbered_names(count) : random_names(count);
        made_for = {state.range(0), state.range(1)};
    }
    return made;
}

void hash_arguments(benchmark::internal::Benchmark *benchmark)
{
    // This registers three argument sets: 1000 and 100000 numbered keys, and 100000 random keys.
    // The names label the two ranges in the output.
    benchmark->ArgNames({"keys", "random"})->Args({1000, 0})->Args({100000, 0})->Args({100000, 1});
}

void list_push(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh list per iteration, freed at the end, so each timing covers growth from empty
        // and the release.
        SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
        for (const std::string &text : texts())
            SLIBSzListPush(&list, text.c_str());
        benchmark::DoNotOptimize(list->count);
        SLIBSzListFree(list);
    }
    // Reporting iterations times operations gives a per-push rate that compares directly with
    // vector_push.
    state.SetItemsProcessed(state.iterations() * operations);
}
BENCHMARK(list_push)->Unit(benchmark::kMillisecond);

void vector_push(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> list;
        for (const std::string &text : texts())
            list.push_back(text);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * operations);
}
BENCHMARK(vector_push)->Unit(benchmark::kMillisecond);

void list_sorted_insert(benchmark::State &state)
{
    for (auto _ : state) {
        SLIBSTRLIST *list = PslSLIBSzListAlloc(0);
        // The sort is applied while the list is still empty, before any push. The timing is paired
        // with multiset_insert below.
        SLIBSzListSortItems(list, SLIB_LIST_SORT_CASE);
        for (const std::string &text : texts())
            SLIBSzListPush(&list, text.c_str());
        benchmark::DoNotOptimize(list->count);
        SLIBSzListFree(list);
    }
    state.SetItemsProcessed(state.iterations() * operations);
}
BENCHMARK(list_sorted_insert)->Unit(benchmark::kMillisecond);

void multiset_insert(benchmark::State &state)
{
    for (auto _ : state) {
        std::multiset<std::string> list;
        for (const std::string &text : texts())
            list.insert(text);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * operations);
}
BENCHMARK(multiset_insert)->Unit(benchmark::kMillisecond);

void hash_set_get(benchmark::State &state)
{
    // The keys are fetched before the timed loop, so building them is not timed.
    const std::vector<std::string> &names = keys(state);
    for (auto _ : state) {
        // A new hash per iteration means every set inserts a new key rather than overwriting an
        // existing one.
        SLIBSTRHASH *hash = SLIBSzHashAlloc(0);
        for (const std::string &name : names)
            SLIBSzHashSetValue(&hash, name.c_str(), "value");
        size_t found = 0;
        for (const std::string &name : names)
            found += SzSLIBSzHashGetValue(hash, name.c_str()) != nullptr;
        benchmark::DoNotOptimize(found);
        SLIBSzHashFree(hash);
    }
    // Each key gets one set and one get per iteration, so 100000 keys count as 200000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()) * 2);
}
BENCHMARK(hash_set_get)->Apply(hash_arguments)->Unit(benchmark::kMillisecond);

void unordered_map_set_get(benchmark::State &state)
{
    const std::vector<std::string> &names = keys(state);
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> hash;
        for (const std::string &name : names)
            hash[name] = "value";
        size_t found = 0;
        for (const std::string &name : names)
            found += hash.find(name) != hash.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()) * 2);
}
BENCHMARK(unordered_map_set_get)->Apply(hash_arguments)->Unit(benchmark::kMillisecond);

void utf8_upper_1mb(benchmark::State &state)
{
    std::string text;
    // The line is repeated until the text reaches at least 1 << 20 (1048576) bytes. It mixes
    // ASCII, Latin letters with diacritics, Cyrillic and CJK, so several UTF-8 sequence lengths
    // are converted.
    while (text.size() < (1 << 20))
        text += "Straße Ärger жук 日本語 account name ";
    // The output buffer allows three output bytes per input byte plus one more byte, and is
    // allocated once outside the timed loop.
    std::string out(text.size() * 3 + 1, '\0');
    for (auto _ : state) {
        const int length = SLIBUnicodeUTF8StrUpper(text.c_str(), out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(length);
    }
    // Throughput is counted in input bytes, not in the bytes written.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(utf8_upper_1mb)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
