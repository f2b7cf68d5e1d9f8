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

struct Input {
    fs::path file;
    std::vector<uint8_t> bytes;
};

bool load(const fs::path &file, std::vector<Input> &inputs)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    inputs.push_back({file, std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // Every input is read before the harness starts: one that enters the test sandbox no longer
    // sees the host's files (a build or corpus under the host's /tmp, say).
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i)
        roots.emplace_back(argv[i]);
    if (roots.empty())
        roots.emplace_back(FUZZ_CORPUS_DIR);
    std::vector<Input> inputs;
    for (const auto &root : roots)
        for (const auto &file : inputs_of(root))
            if (!load(file, inputs))
                return 1;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // Each in a block of exactly its size, so a read past its end is caught.
    for (const Input &input : inputs)
        LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size());
    printf("replayed %zu inputs\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
