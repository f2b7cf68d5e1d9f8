/*
 * Deletes a key from a store. A key that is already absent counts as success (0); any other
 * failure gives -1.
 */
#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

int store_delete(KIVOBDB *store, const std::string &key)
{
    if (KIVOBDbDelete(store, key.c_str(), with_nul_length(key)) == 0 || SLIBErrorGet() == ERR_NOT_FOUND)
        return 0;
    return -1;
}

} // namespace slib::accounts::group
