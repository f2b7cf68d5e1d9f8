// Pieces the share database's functions share: the record's texts, its checks, the store key,
// the text of a section as smb.conf holds it, and the replacement of the store.
#pragma once

#include <array>
#include <string>

#include <sdk/group.h>
#include <sdk/share.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>
#include <sdk/user.h>
#include <sdk/internal/toolkit.h>

namespace slib::share {

// The record head as the appliance lays it out: six 32-bit text offsets and five ints.
inline constexpr int kHeadSize = KIVO_SHARE_PACKED_HEAD;
inline constexpr int kTextCount = 6;
// The packed record begins with a zero word before the head.
inline constexpr int kLeadSize = 4;
// Longest section name read from a header line.
inline constexpr int kSectionNameMax = 495;

// The six texts of a record in block order (name, comment, path, deny, read-write, read-only);
// a missing text is "".
SLIB_HIDDEN std::array<const char *, kTextCount> texts_of(const KIVOSHARE &share);

// 0 when the record may be stored and written to smb.conf; else -1 with the code set.
SLIB_HIDDEN int check_share(const KIVOSHARE &share);

// True when one of the pieces of text between the delimiters is item; false also when the text
// cannot be split.
SLIB_HIDDEN bool list_holds(const char *text, const char *delimiters, const char *item);

// True when the text holds a line feed or a carriage return.
SLIB_HIDDEN bool breaks_line(const char *text);

// The store key of a share name: its upper case (the key's bytes are key.size() + 1 with the
// NUL). -1 when it cannot be made.
SLIB_HIDDEN int share_key(const char *name, std::string &key);

// The section of a share as smb.conf holds it; -1 with the code set when it cannot be written.
SLIB_HIDDEN int general_section_text(const KIVOSHARE &share, std::string &text);
// A reserved section as it was read; -1 when the list is not one.
SLIB_HIDDEN int reserved_section_text(const SLIBSTRLIST &list, std::string &text);

// The group and user databases that a share's lists are checked against: opened at the first
// need and kept, so that a build checks all its sections against one opening of each.
class SLIB_HIDDEN ListDatabases {
public:
    ListDatabases() = default;
    ~ListDatabases();
    ListDatabases(const ListDatabases &) = delete;
    ListDatabases &operator=(const ListDatabases &) = delete;

    // Opens what is not open yet, the groups first; false with 0x0900 when one cannot be.
    bool open();
    KIVOGROUPDB *groups() const { return groups_; }
    KIVOUSERDB *users() const { return users_; }

private:
    KIVOGROUPDB *groups_ = nullptr;
    KIVOUSERDB *users_ = nullptr;
};

// ShareAllocFromConf and ShareDBSetOne with the list databases of the caller.
SLIB_HIDDEN KIVOSHARE *share_from_conf(const char *name, const SLIBSTRHASH *pairs, ListDatabases &databases);
SLIB_HIDDEN int set_one(KIVOSHAREDB *db, const SLIBSTRLIST *list, const SLIBSTRHASH *pairs, const char *name,
                        int type, ListDatabases &databases);

// Builds a fresh store at the temporary path, renames it over the store and hands it over in
// *db, whose old store is marked deprecated and closed. 1 or -1.
SLIB_HIDDEN int replace_store(KIVOSHAREDB **db);

// Holds file locks until the end of the scope.
class SLIB_HIDDEN LockHold {
public:
    // request: lock bits and operation; held() tells whether it was taken.
    LockHold(int request, int seconds);
    ~LockHold();
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;

    bool held() const { return bits_ != 0; }
    // Releases the locks now; -1 when that failed.
    int release();

private:
    int bits_ = 0;
};

} // namespace slib::share
