// Stores under the sandbox's own /tmp, and small readers of what a store holds.
#pragma once

#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sdk/db.h>
#include <sdk/error.h>

#include "sandbox_fixture.h"

namespace db_test {

using StoreTest = storalis::test::SandboxFixture;

inline constexpr const char *store_path = "/tmp/test.db";

// A handle closed at the end of the scope.
struct Store {
    KIVOBDB *h;
    explicit Store(KIVOBDB *handle) : h(handle) {}
    ~Store()
    {
        if (h)
            KIVOBDbClose(h);
    }
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;
};

inline KIVOBDB *create(const char *path = store_path, int duplicates = 0)
{
    return KIVOBDbOpen(path, O_RDWR | O_CREAT, duplicates);
}

inline int put(KIVOBDB *h, const std::string &key, const std::string &value)
{
    return KIVOBDbSet(h, key.data(), static_cast<int>(key.size()), value.data(), static_cast<int>(value.size()));
}

// The value under key, or nullopt-like ("<absent>") when the get fails.
inline std::string get(KIVOBDB *h, const std::string &key)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(h, key.data(), static_cast<int>(key.size()), &buf, &len);
    std::string value = rc == 0 ? std::string(static_cast<char *>(buf), static_cast<size_t>(len)) : "<absent>";
    free(buf);
    return value;
}

// Every record from the cursor type given onwards in the direction then (NEXT or PREV).
inline std::vector<std::pair<std::string, std::string>> walk(KIVOBDB *h, int start, int then, int skip)
{
    std::vector<std::pair<std::string, std::string>> records;
    void *key = nullptr;
    void *value = nullptr;
    int key_len = 0;
    int value_len = 0;
    KIVOBDbCursorSetType(h, start);
    while (KIVOBDbCursorGet(h, skip, &key, &key_len, &value, &value_len) == 0) {
        records.emplace_back(std::string(static_cast<char *>(key), static_cast<size_t>(key_len)),
                             std::string(static_cast<char *>(value), static_cast<size_t>(value_len)));
        KIVOBDbCursorSetType(h, then);
    }
    free(key);
    free(value);
    return records;
}

inline std::string le32(int v)
{
    const auto u = static_cast<unsigned>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
            static_cast<char>(u >> 24)};
}

} // namespace db_test
