#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include <sdk/error.h>
#include <sdk/lock.h>

#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// What tells that a store file is still the one a handle read: a rebuild puts new files in
// place, a change writes to the file (its pages cached in an open handle would be stale), and
// a change of owner or mode is a reason to look at it anew.
struct StoreStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtime_sec = 0;
    long mtime_nsec = 0;
    long ctime_sec = 0;
    long ctime_nsec = 0;
    bool operator==(const StoreStamp &) const = default;
};
using Stamps = std::array<StoreStamp, kStoreCount>;

bool stamp_stores(Stamps &stamps)
{
    for (int i = 0; i < kStoreCount; ++i) {
        struct stat st {};
        if (stat(store_path(KIVO_USER_DB_BASE, i).c_str(), &st) != 0)
            return false;
        stamps[static_cast<size_t>(i)] = {st.st_dev,          st.st_ino,          st.st_size,
                                                 st.st_mtim.tv_sec,  st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                                                 st.st_ctim.tv_nsec};
    }
    return true;
}

struct ReaderCache {
    KIVOUSERDB *db = nullptr;
    Stamps stamps{};
    bool lent = false;

    void drop() noexcept
    {
        KIVOUserDBClose(db);
        db = nullptr;
    }
};

ReaderCache cache;

// The kept handle is closed when the program ends, so that the store's own state goes with it.
void close_kept_handle()
{
    if (!cache.lent)
        cache.drop();
}

void keep(KIVOUSERDB *db)
{
    static const bool closed_at_exit = std::atexit(close_kept_handle) == 0;
    if (!closed_at_exit)
        return;
    cache.db = db;
    cache.lent = true;
}

// The kept handle while its files are unchanged and no text file changed since they were built.
// Its stores were complete and current when it was opened and are the same files now, so of
// the whole check only the text files are left to look at.
KIVOUSERDB *kept_handle()
{
    Stamps now{};
    if (cache.db == nullptr || !stamp_stores(now) || now != cache.stamps)
        return nullptr;
    return text_files_changed(*cache.db) == 0 ? cache.db : nullptr;
}

} // namespace

void ReaderRelease::operator()(KIVOUSERDB *db) const noexcept
{
    if (db != nullptr && db == cache.db)
        cache.lent = false;
    else
        KIVOUserDBClose(db);
}

ReadDb open_for_reading(Lock &lock)
{
    if (lock.take(SLIB_LOCK_PW | SLIB_LOCK_READ) != 0)
        return nullptr;
    // A look-up inside another one (the handle is lent) gets a handle of its own.
    if (cache.lent) {
        ReadDb own(KIVOUserDBOpen());
        if (!own)
            SLIB_ERR(ERR_OPEN_FAILED);
        return own;
    }
    if (KIVOUSERDB *kept = kept_handle()) {
        cache.lent = true;
        return ReadDb(kept);
    }
    cache.drop();
    KIVOUSERDB *db = KIVOUserDBOpen();
    if (db == nullptr) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    if (stamp_stores(cache.stamps))
        keep(db);
    return ReadDb(db);
}

} // namespace slib::accounts::user
