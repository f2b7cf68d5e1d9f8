/*
 * Opens the group and user databases lazily, keeping any that are already open, and closes both on
 * destruction. open() reports ERR_OPEN_FAILED if either one fails.
 */
#include <sdk/error.h>

#include "share_internal.h"

namespace slib::share {

ListDatabases::~ListDatabases()
{
    KIVOUserDBClose(users_);
    KIVOGroupDBClose(groups_);
}

bool ListDatabases::open()
{
    if (groups_ == nullptr && (groups_ = KIVOGroupDBOpen()) == nullptr) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return false;
    }
    if (users_ == nullptr && (users_ = KIVOUserDBOpen()) == nullptr) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return false;
    }
    return true;
}

} // namespace slib::share
