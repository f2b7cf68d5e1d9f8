#include <sdk/share.h>

#include "share_internal.h"

extern "C" KIVOSHAREDB *KIVOShareDBOpen(void)
{
    KIVOSHAREDB *db = nullptr;
    const int rc = KIVOShareDBOpenFile(&db, KIVO_SHARE_DB_PATH);
    if (rc == 0) {
        KIVOShareDBCheckAndRebuild(&db);
    } else if (rc < 0) {
        // A store that cannot be opened (damaged, a link, someone else's) is replaced.
        slib::share::replace_store(&db);
    }
    return db;
}
