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
        if (slib::accounts::store_file_incomplete(store_path(KIVO_USER_DB_BASE, i)))
            return Need::Rebuild;
        if (KIVOBDbDeprecatedGet(store_at(db, i)) == 1)
            need = Need::Reopen;
    }
    return need;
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
            for (int i = 0; i < kStoreCount; ++i)
                KIVOBDbDeprecatedSet(store_at(**db, i), 1);
        }
        return KIVOUserDBOpenFile(db, KIVO_USER_DB_BASE) < 0 ? -1 : 1;
    });
}
