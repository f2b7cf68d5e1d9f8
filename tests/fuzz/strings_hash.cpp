// The string hash against a map: every set value reads back, removed keys are gone, the key list
// and the file form ("key=value" lines) hold exactly the map's entries, through every growth.
#include <stdio.h>

#include <map>
#include <set>
#include <string>

#include <sdk/strhash.h>
#include <sdk/strlist.h>

#include "fuzz_support.h"

namespace {

using Model = std::map<std::string, std::string>;

// Owns the table for the whole run, including after an early exit from a failed check.
// SLIBSzHashSetValue is given the address of this field, so the table freed here is the one the
// last call left in it.
struct HashOwner {
    SLIBSTRHASH *hash;
    ~HashOwner() { SLIBSzHashFree(hash); }
};

// Allocates a list of the minimum size when built and frees it at scope end. SLIBSzHashEnumKey is
// given the address of the field, so the list freed is the one that call last stored there.
struct ListOwner {
    SLIBSTRLIST *list = PslSLIBSzListAlloc(SLIB_LIST_MIN_SIZE);
    ~ListOwner() { SLIBSzListFree(list); }
};

// Compares the key list with the model as sets. A key listed twice would make the set smaller than
// the model: with model {a, b} and list [a, a], the set has size 1, not 2, and the check fails.
void check_keys(const SLIBSTRHASH *hash, const Model &model)
{
    ListOwner keys;
    FUZZ_CHECK(SLIBSzHashEnumKey(hash, &keys.list) == static_cast<int>(model.size()));
    std::set<std::string> listed;
    for (int i = 0; i < static_cast<int>(keys.list->count); ++i)
        listed.insert(SLIBSzListGet(keys.list, i));
    FUZZ_CHECK(listed.size() == model.size());
    for (const auto &[key, value] : model)
        FUZZ_CHECK(listed.count(key) == 1);
}

// Without "=" or line feeds in the texts, the lines name every entry once.
void check_file_form(const SLIBSTRHASH *hash, const Model &model)
{
    char *text = nullptr;
    size_t length = 0;
    // The text and length of the memory stream are only read after out.reset() closes it; owned
    // then frees the buffer.
    slib::File out(open_memstream(&text, &length));
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(SLIBSzHashToFile(out.get(), "section", hash, nullptr) == 0);
    out.reset();
    slib::Malloced<char> owned(text);
    // The section header must open the output. The entry lines after it are compared apart from
    // their order, as a multiset.
    std::string expected_lines = "[section]\n";
    std::multiset<std::string> lines;
    for (const auto &[key, value] : model)
        lines.insert(key + "=" + value + "\n");
    std::string written(text, length);
    FUZZ_CHECK(written.rfind(expected_lines, 0) == 0);
    std::multiset<std::string> got;
    // Splits the rest into lines, each keeping its line feed. A last piece with no line feed fails
    // the check.
    for (size_t at = expected_lines.size(); at < written.size();) {
        const size_t end = written.find('\n', at);
        FUZZ_CHECK(end != std::string::npos);
        got.insert(written.substr(at, end + 1 - at));
        at = end + 1;
    }
    // Only when no key holds "=" or a line feed and no value holds a line feed can each line be
    // read back as exactly one entry.
    bool plain = true;
    for (const auto &[key, value] : model)
        plain = plain && key.find_first_of("=\n") == std::string::npos && value.find('\n') == std::string::npos;
    if (plain)
        FUZZ_CHECK(got == lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    // Small tables and areas first, so that growth and rebuilds happen early.
    HashOwner owner{SLIBSzHashAllocator(1 + in.byte() % 8, in.byte())};
    FUZZ_CHECK(owner.hash != nullptr);
    Model model;
    // Each step reads an op byte and a key ended by "=". Ops 0 and 1 both set a value, so sets
    // come twice as often as other ops. Op 5 clears the table only when the high bit is set.
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const std::string key = in.text('=');
        switch (op % 6) {
        case 0:
        case 1: {
            const std::string value = in.text(';');
            FUZZ_CHECK(SLIBSzHashSetValue(&owner.hash, key.c_str(), value.c_str()) >= 0);
            model[key] = value;
            break;
        }
        case 2: {
            // The returned text must be the value the model holds for that key.
            const char *removed = SzSLIBSzHashRemoveKey(owner.hash, key.c_str());
            const auto found = model.find(key);
            FUZZ_CHECK((removed != nullptr) == (found != model.end()));
            if (removed) {
                FUZZ_CHECK(found->second == removed);
                model.erase(found);
            }
            break;
        }
        case 3:
            check_keys(owner.hash, model);
            break;
        case 4:
            check_file_form(owner.hash, model);
            break;
        case 5:
            if (op & 0x80) {
                FUZZ_CHECK(SLIBSzHashClear(owner.hash) == owner.hash);
                model.clear();
            }
            break;
        }
        // After every op, each model entry must read back and the used count must equal the
        // model's size. A key the model lacks, because it was removed, cleared or never set, must
        // read as null.
        for (const auto &[k, v] : model) {
            const char *value = SzSLIBSzHashGetValue(owner.hash, k.c_str());
            FUZZ_CHECK(value != nullptr && v == value);
        }
        FUZZ_CHECK(owner.hash->used == model.size());
        if (model.count(key) == 0)
            FUZZ_CHECK(SzSLIBSzHashGetValue(owner.hash, key.c_str()) == nullptr);
    }
    check_keys(owner.hash, model);
    return 0;
}
