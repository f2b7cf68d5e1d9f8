/*
 * Unlinks prefix plus each of the three store suffixes and ignores the results, so missing files
 * are no error.
 */
#include <unistd.h>

#include "group_internal.h"

namespace slib::accounts::group {

void remove_store_files(const std::string &prefix)
{
    for (const StoreSlot &slot : kStores)
        unlink((prefix + slot.suffix).c_str());
}

} // namespace slib::accounts::group
