#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <sdk/db.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace slib::accounts::user {

int text_file_time(const char *path, int &time)
{
    struct stat st {};
    if (stat(path, &st) == 0) {
        time = static_cast<int>(st.st_mtime);
        return 0;
    }
    // Only /etc/passwd must be there; the others read as empty until they are written.
    if (errno == ENOENT && std::strcmp(path, KIVO_PASSWD_PATH) != 0) {
        time = 0;
        return 0;
    }
    return slib::accounts::text_file_stat_failed(errno);
}

// The modification times of the four text files into their stores.
int store_sync_times(KIVOUSERDB &db)
{
    struct Pair {
        int store;
        const char *path;
    };
    static constexpr Pair kPairs[] = {{kName, KIVO_PASSWD_PATH},
                                      {kUid, KIVO_PASSWD_PATH},
                                      {kShadow, KIVO_SHADOW_PATH},
                                      {kMisc, KIVO_USER_CONF_PATH},
                                      {kSmb, KIVO_SMBPASSWD_PATH}};
    for (const Pair &pair : kPairs) {
        int time = 0;
        if (text_file_time(pair.path, time) != 0 || KIVOBDbConfSyncTimeSet(store_at(db, pair.store), time) != 0)
            return -1;
    }
    return 0;
}

} // namespace slib::accounts::user

