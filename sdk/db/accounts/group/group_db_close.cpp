/*
 * Closes each store in kStores that the handle opened, then frees the handle; null is ignored.
 */
#include <cstdlib>

#include <sdk/group.h>

#include "group_internal.h"

extern "C" void KIVOGroupDBClose(KIVOGROUPDB *db)
{
    if (db == nullptr)
        return;
    for (const slib::accounts::group::StoreSlot &slot : slib::accounts::group::kStores)
        if (db->*slot.store != nullptr)
            KIVOBDbClose(db->*slot.store);
    std::free(db);
}
