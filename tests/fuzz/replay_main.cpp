// Replays a fuzz harness without libFuzzer: over every file of each folder and each file named on
// the command line, or over the harness's own seed corpus when none is named. A failed check or a
// sanitizer report ends the program, so the corpus serves as a regression test of the harness.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path &path)
{
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
        for (const auto &entry : fs::directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

bool replay(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A block of exactly the input's size, so a read past its end is caught.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // Absolute before the harness starts: one that enters the test sandbox leaves this directory.
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i)
        roots.push_back(fs::absolute(argv[i]));
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (roots.empty())
        roots.emplace_back(FUZZ_CORPUS_DIR);
    size_t replayed = 0;
    for (const auto &root : roots) {
        for (const auto &file : inputs_of(root)) {
            if (!replay(file))
                return 1;
            ++replayed;
        }
    }
    printf("replayed %zu inputs\n", replayed);
    return replayed ? 0 : 1;
}
