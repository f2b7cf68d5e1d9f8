#include <sdk/group.h>

extern "C" KIVOGROUPDB *KIVOGroupDBOpen(void)
{
    KIVOGROUPDB *db = nullptr;
    int opened = KIVOGroupDBOpenFile(&db, KIVO_GROUP_DB_PREFIX);
    // A store that is refused (a link, another user's file) or unreadable is replaced.
    if (opened < 0 && KIVOGroupDBRebuild() == 0)
        opened = KIVOGroupDBOpenFile(&db, KIVO_GROUP_DB_PREFIX);
    if (opened == 0)
        KIVOGroupDBCheckAndRebuild(&db);
    return db;
}
