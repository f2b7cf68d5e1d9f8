/*
 * On a domain member, stores each domain group named in the domain group file into the name store,
 * then sets the store's domain expiry time; on any other machine it writes nothing and succeeds.
 * The text before each line's first colon is the name, filed under its upper-cased key with the
 * record "name:x:-1:".
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>

#include "accounts_internal.h"
#include "group_internal.h"

namespace {

using namespace slib::accounts::group;

int store_domain_group(KIVOBDB *store, const std::string &name)
{
    std::string key;
    // A name that upper_key refuses fails as ERR_MALFORMED.
    if (!upper_key(name.c_str(), key, kDomainKeySize)) {
        SLIB_LOG_AT(LOG_ERR, "SLIBUnicodeUTF8StrUpper failed [%s]", name.c_str());
        SLIB_ERR(ERR_MALFORMED);
        return -1;
    }
    if (store_put(store, key, name + ":x:-1:") != 0) {
        SLIB_LOG_AT(LOG_ERR, "KIVOBDbSet() failed! kivoerr=0x%04X", SLIBErrorGet());
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int GroupDBDomainBuild(KIVOBDB *name_store)
{
    return SLIB_NO_THROW(-1, [&] {
        if (name_store == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        if (!slib::accounts::is_domain_member())
            return 0;
        slib::File in(std::fopen(KIVO_DOMAIN_GROUP_PATH, "re"));
        if (!in) {
            SLIB_LOG_AT(LOG_ERR, "fopen(%s) failed. errno=%s", KIVO_DOMAIN_GROUP_PATH, std::strerror(errno));
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        slib::LineReader reader(in.get());
        std::string_view line;
        int taken = 0;
        while (reader.next(line)) {
            const size_t colon = line.find(':');
            // Lines without a colon are skipped.
            if (colon == std::string_view::npos)
                continue;
            if (store_domain_group(name_store, std::string(line.substr(0, colon))) != 0)
                return -1;
            ++taken;
        }
        // An empty list is logged but still succeeds.
        if (taken == 0)
            SLIB_LOG_AT(LOG_ERR, "domain group build nothing");
        return KIVOBDbDomainExpireTimeSet(name_store);
    });
}
