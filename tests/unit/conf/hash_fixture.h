// Owning string hashes and lists for the tests of the functions that fill or consume them.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sdk/strhash.h>
#include <sdk/strlist.h>

namespace conf_test {

// Deleters that pass a hash or a list to its library free function, for use with std::unique_ptr.
struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};
struct ListFree {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};

class Hash {
public:
    // Starts from an empty hash and sets the pairs in list order, so a later pair with the same
    // key is set after an earlier one.
    Hash(std::initializer_list<std::pair<const char *, const char *>> entries = {}) : hash_(SLIBSzHashAlloc(0))
    {
        for (const auto &[key, value] : entries)
            SLIBSzHashSetValue(&hash_, key, value);
    }
    ~Hash() { SLIBSzHashFree(hash_); }
    // Copying is disabled because the destructor frees hash_. Two copies would free the same hash
    // twice.
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;

    SLIBSTRHASH *get() const { return hash_; }
    // Lets a library call fill or replace the owned hash. Whatever pointer is left there is still
    // freed by the destructor.
    SLIBSTRHASH **address() { return &hash_; }

    std::map<std::string, std::string> entries() const
    {
        std::map<std::string, std::string> result;
        // Walks every slot and skips those without a key. The std::map gives a comparison that
        // ignores slot order, and a null hash yields an empty map.
        for (uint32_t i = 0; hash_ != nullptr && i < hash_->slots; ++i)
            if (const char *key = SLIBSzHashSlotKey(hash_, i))
                result[key] = SLIBSzHashSlotValue(hash_, i);
        return result;
    }

private:
    SLIBSTRHASH *hash_;
};

class List {
public:
    List(std::initializer_list<const char *> items = {}) : list_(PslSLIBSzListAlloc(0))
    {
        for (const char *item : items)
            SLIBSzListPush(&list_, item);
    }
    ~List() { SLIBSzListFree(list_); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;

    SLIBSTRLIST *get() const { return list_; }
    SLIBSTRLIST **address() { return &list_; }

    std::vector<std::string> items() const
    {
        std::vector<std::string> result;
        // Items come back in list order, from index 0 to count - 1. A null list gives none.
        for (uint32_t i = 0; list_ != nullptr && i < list_->count; ++i)
            result.emplace_back(SLIBSzListGet(list_, static_cast<int>(i)));
        return result;
    }

private:
    SLIBSTRLIST *list_;
};

using Entries = std::map<std::string, std::string>;

} // namespace conf_test
