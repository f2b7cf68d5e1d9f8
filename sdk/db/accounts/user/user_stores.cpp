/*
 * Describes the five per-user stores. Each index has a file suffix, two flags and a KIVOUSERDB
 * field holding its open handle.
 */
#include "user_internal.h"

namespace slib::accounts::user {

namespace {

// The password hashes of the shadow and smb stores are root's alone.
constexpr StoreSpec kSpecs[kStoreCount] = {
    {".name.0959", false, false}, {".uid.0959", true, false}, {".smb.0959", false, true},
    {".misc.0959", false, false}, {".shadow.0959", false, true},
};

} // namespace

const StoreSpec &store_spec(int index)
{
    return kSpecs[index];
}

// Returns the field itself so callers can open or reset the handle in place. Any index other than
// the first four yields the shadow store.
KIVOBDB *&store_at(KIVOUSERDB &db, int index)
{
    switch (index) {
    case kName:
        return db.pPWDName;
    case kUid:
        return db.pPWDUID;
    case kSmb:
        return db.pPWDSMB;
    case kMisc:
        return db.pPWDKivoser;
    default:
        return db.pPWDShadow;
    }
}

std::string store_path(const char *base, int index)
{
    return std::string(base) + kSpecs[index].suffix;
}

} // namespace slib::accounts::user
