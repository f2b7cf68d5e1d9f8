// Pieces the group database's functions share: store paths and keys, reading and writing store
// records as texts, the counter of handed-out gids, and owners of the handle and the locks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/group.h>
#include <sdk/lock.h>
#include <sdk/share.h>
#include <sdk/internal/toolkit.h>

namespace slib::accounts::group {

inline constexpr const char *kNameSuffix = ".name.0959";
inline constexpr const char *kIdSuffix = ".id.0959";
inline constexpr const char *kDescSuffix = ".desc.0959";

// Bytes of an upper-case key buffer (NUL included); domain group names may be longer.
inline constexpr int kKeySize = 129;
inline constexpr int kDomainKeySize = 256;

// Locks of readers (user and group files shared) and writers (user, group and SMB exclusive).
inline constexpr int kReadLock = SLIB_LOCK_PW | SLIB_LOCK_GR | SLIB_LOCK_READ;
inline constexpr int kWriteLock = SLIB_LOCK_PW | SLIB_LOCK_GR | SLIB_LOCK_SMB | SLIB_LOCK_WRITE;
inline constexpr int kLockSeconds = 5;

// The three stores of a handle, in the order they are opened.
struct StoreSlot {
    KIVOBDB *KIVOGROUPDB::*store;
    const char *suffix;
    bool duplicates;
};
inline constexpr StoreSlot kStores[] = {
    {&KIVOGROUPDB::pGRPName, kNameSuffix, false},
    {&KIVOGROUPDB::pGRPGID, kIdSuffix, true},
    {&KIVOGROUPDB::pGRPDesc, kDescSuffix, false},
};

// The upper case of name when it fits a buffer of size bytes; false otherwise.
SLIB_HIDDEN bool upper_key(const char *name, std::string &key, int size = kKeySize);
// A key given with its length (its NUL counted or not) as the text it holds.
SLIB_HIDDEN std::string key_text(const char *key, int length);
// The id store's key of a gid.
SLIB_HIDDEN std::string gid_key(int gid);
// The decimal number a field begins with, as atoi reads it; false when it overflows an int.
SLIB_HIDDEN bool parse_number(std::string_view field, int &value);
// True when text holds a byte that would end or split a field of the group files.
SLIB_HIDDEN bool breaks_field(std::string_view text, std::string_view extra = "");

// Keys and texts are stored with their NUL.
inline int with_nul_length(const std::string &text)
{
    return static_cast<int>(text.size()) + 1;
}
// Records are stored as texts with their NUL, under keys with their NUL. store_get leaves the
// store's code (0x2000 when absent).
SLIB_HIDDEN int store_get(KIVOBDB *store, const std::string &key, std::string &value);
SLIB_HIDDEN int store_put(KIVOBDB *store, const std::string &key, std::string_view value);
// Deletes key; an absent key is no error.
SLIB_HIDDEN int store_delete(KIVOBDB *store, const std::string &key);

// "#CURRENT_GID": the highest gid handed out.
inline constexpr std::string_view kCurrentGid = "#CURRENT_GID";
// The highest gid of the id store; 0 when it holds none. code is the error of a failed cursor.
SLIB_HIDDEN int largest_gid(KIVOBDB *id_store, int &gid, int code);

// Removes the id entry of one group; others with the same gid keep theirs.
SLIB_HIDDEN int drop_id_entry(KIVOBDB *id_store, int gid, const std::string &name_key);
// One record read with a store's cursor; its buffers are reused by the next read and freed at
// the end.
class SLIB_HIDDEN CursorRecord {
public:
    CursorRecord() = default;
    ~CursorRecord();
    CursorRecord(const CursorRecord &) = delete;
    CursorRecord &operator=(const CursorRecord &) = delete;

    // The next record (see KIVOBDbCursorGet); with at, the first record at or after that key.
    int next(KIVOBDB *store, int skip_special);
    int at(KIVOBDB *store, const std::string &key);
    std::string key() const { return key_text(static_cast<const char *>(key_), key_len_); }
    std::string value() const { return key_text(static_cast<const char *>(value_), value_len_); }

private:
    void *key_ = nullptr;
    int key_len_ = 0;
    void *value_ = nullptr;
    int value_len_ = 0;
};

// Unlinks the three store files of a prefix (missing ones are fine).
SLIB_HIDDEN void remove_store_files(const std::string &prefix);
struct ShareDbCloser {
    void operator()(KIVOSHAREDB *db) const { KIVOShareDBClose(db); }
};
using ShareDb = std::unique_ptr<KIVOSHAREDB, ShareDbCloser>;
// Rewrites "@old" entries of the share user lists as "@new_name", then smb.conf. The share
// database is opened before the group changes: a build of it checks the lists against the groups.
SLIB_HIDDEN int rename_group_in_shares(KIVOSHAREDB *shares, const char *old_name, const char *new_name);
// Steps of the build from the text files.
SLIB_HIDDEN int build_group_lines(KIVOGROUPDB *db);
SLIB_HIDDEN int build_current_gid(KIVOGROUPDB *db);
SLIB_HIDDEN int build_descriptions(KIVOGROUPDB *db);

struct GroupDbCloser {
    void operator()(KIVOGROUPDB *db) const { KIVOGroupDBClose(db); }
};
using GroupDb = std::unique_ptr<KIVOGROUPDB, GroupDbCloser>;

// Holds the locks of a request until released; release() tells whether that worked.
class SLIB_HIDDEN GroupLock {
public:
    explicit GroupLock(int request);
    ~GroupLock();
    GroupLock(const GroupLock &) = delete;
    GroupLock &operator=(const GroupLock &) = delete;
    bool held() const { return held_; }
    int release();

private:
    int bits_;
    bool held_;
};

} // namespace slib::accounts::group
