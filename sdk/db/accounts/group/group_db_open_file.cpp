/*
 * Opens the group stores under a prefix into a new handle, creating any that are missing. If only
 * some store files had to be created, the others are marked deprecated, all of them are removed,
 * and they are reopened empty together. When any store was created, the handle is filled from the
 * text files and then reopened read-write; a failed fill removes the files. Only on success is the
 * caller's old handle closed and replaced. The result is 1 after a build, 0 for existing stores
 * and -1 on failure.
 */
#include <fcntl.h>

#include <cstdlib>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

GroupDb new_handle()
{
    // Zeroed, so store slots not yet opened stay null for KIVOGroupDBClose.
    GroupDb db(static_cast<KIVOGROUPDB *>(std::calloc(1, sizeof(KIVOGROUPDB))));
    if (!db)
        SLIB_ERR(ERR_OUT_OF_MEMORY);
    return db;
}

// Opens or creates the three stores; counts those that had to be created.
GroupDb open_stores(const std::string &prefix, int &created)
{
    GroupDb db = new_handle();
    created = 0;
    for (const StoreSlot &slot : kStores) {
        if (!db)
            return db;
        bool made = false;
        db.get()->*slot.store =
            slib::accounts::open_store(prefix + slot.suffix, slot.duplicates, slib::accounts::kStoreMode, made);
        if (db.get()->*slot.store == nullptr)
            db.reset();
        created += made ? 1 : 0;
    }
    return db;
}

GroupDb reopen_stores(const std::string &prefix)
{
    GroupDb db = new_handle();
    for (const StoreSlot &slot : kStores) {
        if (!db)
            return db;
        const std::string path = prefix + slot.suffix;
        db.get()->*slot.store =
            KIVOBDbOpenMode(path.c_str(), O_RDWR, slot.duplicates ? 1 : 0, slib::accounts::kStoreMode);
        if (db.get()->*slot.store == nullptr) {
            SLIB_LOG_AT(LOG_ERR, "KIVOBDbOpen [%s] failed. kivoerr=0x%04X", path.c_str(), SLIBErrorGet());
            db.reset();
        }
    }
    return db;
}

// Stores that survived beside new ones hold records of an older /etc/group: others holding them
// reopen, and all three start empty.
GroupDb restart_empty(GroupDb old, const std::string &prefix, int &created)
{
    for (const StoreSlot &slot : kStores)
        KIVOBDbDeprecatedSet(old.get()->*slot.store, 1);
    old.reset();
    remove_store_files(prefix);
    return open_stores(prefix, created);
}

// Fills new stores; a store that could not be built is not left behind as if it were.
int build_new(GroupDb &db, const std::string &prefix)
{
    if (KIVOGroupDBBuild(db.get()) == 0) {
        db = reopen_stores(prefix);
        return db ? 1 : -1;
    }
    db.reset();
    remove_store_files(prefix);
    return -1;
}

} // namespace

extern "C" int KIVOGroupDBOpenFile(KIVOGROUPDB **out, const char *prefix_text)
{
    return SLIB_NO_THROW(-1, [&] {
        if (out == nullptr || prefix_text == nullptr || *prefix_text == '\0') {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        const std::string prefix(prefix_text);
        int created = 0;
        GroupDb db = open_stores(prefix, created);
        // For example, if one store file was missing, created is 1 and all are restarted, which
        // leaves created at the full count.
        if (db && created > 0 && created < static_cast<int>(std::size(kStores)))
            db = restart_empty(std::move(db), prefix, created);
        if (!db)
            return -1;
        const int result = created > 0 ? build_new(db, prefix) : 0;
        if (result < 0)
            return -1;
        KIVOGroupDBClose(*out);
        *out = db.release();
        return result;
    });
}
