/*
 * CursorRecord holds the malloc'd key and value that the store cursor fills, reuses them across
 * calls and frees both when destroyed.
 */
#include <cstdlib>
#include <cstring>

#include <sdk/error.h>

#include "group_internal.h"

namespace slib::accounts::group {

CursorRecord::~CursorRecord()
{
    std::free(key_);
    std::free(value_);
}

int CursorRecord::next(KIVOBDB *store, int skip_special)
{
    return KIVOBDbCursorGet(store, skip_special, &key_, &key_len_, &value_, &value_len_);
}

int CursorRecord::at(KIVOBDB *store, const std::string &key)
{
    // The key passed to the store counts its terminating NUL.
    const int need = static_cast<int>(key.size()) + 1;
    if (KIVOCheckAndRealloc(&key_, &key_len_, need) != 0)
        return -1;
    std::memcpy(key_, key.c_str(), static_cast<size_t>(need));
    key_len_ = need;
    if (KIVOBDbCursorSetType(store, KIVO_BDB_CURSOR_AT) != 0)
        return -1;
    const int rc = next(store, 0);
    // The cursor goes back to stepping forward even when the lookup failed.
    KIVOBDbCursorSetType(store, KIVO_BDB_CURSOR_NEXT);
    return rc;
}

} // namespace slib::accounts::group
