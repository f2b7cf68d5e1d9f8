/*
 * Decides whether an open user database handle can stay, must be reopened, or needs its stores
 * rebuilt from the text files, and then acts on that. Incomplete store files force a rebuild, and
 * a store marked deprecated asks only for a reopen; otherwise the text files' times are compared
 * with the stores. The result is 0 when nothing changed, 1 when *db was reopened and -1 on
 * failure.
 */
#include <sdk/db.h>
#include <sdk/error.h>
#include <sdk/user.h>

#include "accounts_internal.h"
#include "user_internal.h"

namespace {

using namespace slib::accounts::user;

enum class Need { Nothing, Reopen, Rebuild };

Need store_files_need(KIVOUSERDB &db)
{
    Need need = Need::Nothing;
    for (int i = 0; i < kStoreCount; ++i) {
        // An incomplete file returns at once, since a rebuild covers a reopen as well.
        if (slib::accounts::store_file_incomplete(store_path(KIVO_USER_DB_BASE, i)))
            return Need::Rebuild;
        if (KIVOBDbDeprecatedGet(store_at(db, i)) == 1)
            need = Need::Reopen;
    }
    return need;
}

// -1 on a failed stat, 1 when a text file changed since its store was built, else 0.
int text_files_changed(KIVOUSERDB &db)
{
    struct Pair {
        int store;
        const char *path;
    };
    static constexpr Pair kPairs[] = {{kName, KIVO_PASSWD_PATH},
                                      {kMisc, KIVO_USER_CONF_PATH},
                                      {kShadow, KIVO_SHADOW_PATH},
                                      {kSmb, KIVO_SMBPASSWD_PATH}};
    // Only the name, misc, shadow and SMB stores are tied to a text file here, and any one of them
    // being stale means a rebuild.
    for (const Pair &pair : kPairs) {
        int time = 0;
        if (text_file_time(pair.path, time) != 0)
            return -1;
        if (KIVOBDbIsNeedToRebuild(store_at(db, pair.store), time) != 0)
            return 1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOUserDBCheckAndRebuild(KIVOUSERDB **db)
{
    if (db == nullptr || *db == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Need need = store_files_need(**db);
        if (need == Need::Nothing) {
            const int changed = text_files_changed(**db);
            if (changed < 0)
                return -1;
            need = changed == 1 ? Need::Rebuild : Need::Nothing;
        }
        if (need == Need::Nothing)
            return 0;
        if (need == Need::Rebuild) {
            if (KIVOUserDBRebuild() != 0)
                return -1;
            // Each store of the current handle gets the deprecated mark, the same mark
            // store_files_need reads as a reason to reopen.
            for (int i = 0; i < kStoreCount; ++i)
                KIVOBDbDeprecatedSet(store_at(**db, i), 1);
        }
        return KIVOUserDBOpenFile(db, KIVO_USER_DB_BASE) < 0 ? -1 : 1;
    });
}
