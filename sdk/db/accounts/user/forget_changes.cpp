#include <sdk/db.h>

#include "user_internal.h"

namespace slib::accounts::user {

// No text file has this modification time, so the next check rebuilds.
void forget_changes(KIVOUSERDB *db)
{
    KIVOBDbConfSyncTimeSet(db->pPWDName, 0);
}

} // namespace slib::accounts::user
