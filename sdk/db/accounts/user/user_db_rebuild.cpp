#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

// Stores a crashed rebuild left (or someone planted) must not be built into.
void remove_temporary_stores(const std::string &base)
{
    for (int i = 0; i < kStoreCount; ++i)
        std::remove(store_path(base.c_str(), i).c_str());
}

void remove_abandoned_stores()
{
    std::vector<std::string_view> suffixes;
    for (int i = 0; i < kStoreCount; ++i)
        suffixes.emplace_back(store_spec(i).suffix);
    slib::accounts::remove_abandoned_stores(KIVO_USER_DB_TMP_BASE, suffixes);
}

int build_temporary_database(const std::string &base)
{
    remove_abandoned_stores();
    remove_temporary_stores(base);
    KIVOUSERDB *fresh = nullptr;
    const int rc = KIVOUserDBOpenFile(&fresh, base.c_str());
    KIVOUserDBClose(fresh);
    if (rc < 0) {
        SLIB_ERR(ERR_OPEN_FAILED);
        remove_temporary_stores(base);
        return -1;
    }
    return 0;
}

// The stores being replaced, where they can be opened, to tell their other readers.
struct OldStores {
    KIVOBDB *stores[kStoreCount] = {};
    OldStores()
    {
        for (int i = 0; i < kStoreCount; ++i)
            stores[i] = KIVOBDbOpenMode(store_path(KIVO_USER_DB_BASE, i).c_str(), O_RDWR,
                                        store_spec(i).duplicates ? 1 : 0,
                                        store_spec(i).secret ? slib::accounts::kSecretStoreMode
                                                             : slib::accounts::kStoreMode);
    }
    ~OldStores()
    {
        for (KIVOBDB *store : stores) {
            if (store != nullptr) {
                KIVOBDbDeprecatedSet(store, 1);
                KIVOBDbClose(store);
            }
        }
    }
    OldStores(const OldStores &) = delete;
    OldStores &operator=(const OldStores &) = delete;
};

int install_stores(const std::string &base)
{
    for (int i = 0; i < kStoreCount; ++i) {
        const std::string from = store_path(base.c_str(), i);
        const std::string to = store_path(KIVO_USER_DB_BASE, i);
        // rename replaces a link planted at the store's name, never its target
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            const int err = errno;
            SLIB_LOG_AT(LOG_ERR, "rename(%s, %s) = (%d)/%m", from.c_str(), to.c_str(), err);
            remove_temporary_stores(base);
            return slib::accounts::store_rename_failed(err);
        }
    }
    return 0;
}

} // namespace

extern "C" int KIVOUserDBRebuild(void)
{
    return SLIB_NO_THROW(-1, [&] {
        // Readers rebuild under a shared lock: each process builds under a base of its own.
        const std::string base = slib::accounts::private_tmp_base(KIVO_USER_DB_TMP_BASE);
        if (build_temporary_database(base) != 0)
            return -1;
        OldStores old;
        return install_stores(base);
    });
}
