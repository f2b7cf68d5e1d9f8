/*
 * Reads and writes an int id stored under a key as exactly four little-endian bytes, so the stored
 * form does not depend on the host. Both functions return 0 or -1, and a value of any other length
 * is reported as ERR_STORE_READ.
 */
#include <cstdint>

#include <sdk/error.h>

#include "accounts_internal.h"

namespace slib::accounts {

int id_counter_get(KIVOBDB *store, std::string_view key, int &id)
{
    void *buf = nullptr;
    int len = 0;
    const int rc = KIVOBDbGet(store, key.data(), static_cast<int>(key.size()), &buf, &len);
    Malloced<unsigned char> bytes(static_cast<unsigned char *>(buf));
    if (rc != 0)
        return -1;
    if (len != 4) {
        SLIB_ERR(ERR_STORE_READ);
        return -1;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes.get()[i]) << (8 * i);
    id = static_cast<int>(value);
    return 0;
}

int id_counter_set(KIVOBDB *store, std::string_view key, int id)
{
    unsigned char bytes[4];
    // A negative id is stored as its two's-complement bits, so -1 becomes FF FF FF FF.
    const auto value = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    if (KIVOBDbSet(store, key.data(), static_cast<int>(key.size()), bytes, sizeof bytes) != 0) {
        SLIB_ERR(ERR_STORE_WRITE);
        return -1;
    }
    return 0;
}

} // namespace slib::accounts
