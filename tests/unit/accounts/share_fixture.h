// The share database in a sandbox: its smb.conf, a store opened for the test, and readers of both.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/share.h>

#include "accounts_fixture.h"

namespace share_test {

// Each test starts with a small appliance's account files and smb.conf.
using ShareTest = accounts_test::AccountsTest;

// A share record whose texts are the strings given.
struct Share {
    std::string name;
    std::string path = "/volume1/" + name;
    std::string comment{};
    std::string deny{};
    std::string ro{};
    std::string rw{};
    int fType = KIVO_SHARE_GUEST_READ;
    int browseable = 1;
    int ftp = 0;

    KIVOSHARE record() const
    {
        KIVOSHARE s{};
        s.szName = const_cast<char *>(name.c_str());
        s.szComment = const_cast<char *>(comment.c_str());
        s.szPath = const_cast<char *>(path.c_str());
        s.szDenyList = const_cast<char *>(deny.c_str());
        s.szRWList = const_cast<char *>(rw.c_str());
        s.szROList = const_cast<char *>(ro.c_str());
        s.fType = fType;
        s.browseable = browseable;
        s.ftpFlags = ftp;
        return s;
    }
};

// An open share database, closed at the end of the scope.
struct Db {
    KIVOSHAREDB *h = nullptr;
    Db() = default;
    ~Db()
    {
        if (h != nullptr)
            KIVOShareDBClose(h);
    }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
};

inline std::string read_file(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const char *path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline int set(KIVOSHAREDB *db, const Share &share, const char *old_name = nullptr)
{
    const KIVOSHARE record = share.record();
    return KIVOShareDBSet(db, old_name, &record);
}

// Names of the stored shares in cursor order.
inline std::vector<std::string> stored_names(KIVOSHAREDB *db)
{
    std::vector<std::string> names;
    KIVOSHARE *share = nullptr;
    KIVOBDbCursorSetType(db->pShareDB, KIVO_BDB_CURSOR_FIRST);
    while (KIVOShareDBCursorGet(db, &share) == 0) {
        names.emplace_back(share->szName);
        KIVOBDbCursorSetType(db->pShareDB, KIVO_BDB_CURSOR_NEXT);
    }
    std::free(share);
    return names;
}

inline bool exists(const char *path)
{
    struct stat st {};
    return lstat(path, &st) == 0;
}

// The section of one share as the dump writes it, with the defaults of Share.
inline std::string section(const std::string &name, const std::string &invalid, const std::string &valid,
                           const std::string &comment, const std::string &path, const std::string &guest,
                           const std::string &browseable, const std::string &read, const std::string &write,
                           const std::string &writeable, const std::string &ftp = "no,no,no")
{
    std::string ftp_lines;
    const char *keys[] = {"list", "modify", "download"};
    size_t at = 0;
    for (const char *key : keys) {
        const size_t end = ftp.find(',', at);
        ftp_lines += std::string("\tftp disable ") + key + "=" + ftp.substr(at, end - at) + "\n";
        at = end == std::string::npos ? ftp.size() : end + 1;
    }
    return "[" + name + "]\n\tinvalid users=" + invalid + "\n\tvalid users=" + valid + "\n\tcomment=\"" + comment +
           "\"\n\tpath=" + path + "\n\tguest ok=" + guest + "\n\tbrowseable=" + browseable + "\n" + ftp_lines +
           "\tread list=" + read + "\n\twrite list=" + write + "\n\twriteable=" + writeable + "\n";
}

} // namespace share_test
