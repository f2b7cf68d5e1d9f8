/*
 * Reads one named dynamic DNS section of the DDNS configuration file into a KIVODDNSCONF record.
 * The section is loaded into a string hash, and hostname, username and passwd are copied out of it
 * by copy_key, each cut to its field size. The result is 1 when the section and all three keys
 * exist, 0 when the section is absent, and -1 on bad arguments, a failed allocation or read, or a
 * missing key.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sdk/conf.h>

#include "mail_internal.h"

namespace {

/* Copies the value of key into out; false (logged) when it is missing. */
template <size_t N>
bool copy_key(const SLIBSTRHASH *hash, const char *key, const char *name, char (&out)[N])
{
    const char *value = SzSLIBSzHashGetValue(hash, key);
    if (value == nullptr) {
        SLIBLog(LOG_ERR, "%s(%s:%d): Failed to get by key %s by name %s at %s, errno=%s/%d\n", "KIVODDNSConfigGet",
                SLIB_SOURCE, __LINE__, key, name, KIVO_MAIL_DDNS_CONF, std::strerror(errno), errno);
        return false;
    }
    std::snprintf(out, N, "%s", value);
    return true;
}

} // namespace

extern "C" int KIVODDNSConfigGet(const char *name, KIVODDNSCONF *conf)
{
    if (name == nullptr || conf == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    slib::mail::Hash hash(SLIBSzHashAlloc(1024));
    if (!hash) {
        SLIBLog(LOG_ERR, "%s(%s:%d): Failed to allocate hash for name %s in file %s, errno=%s/%d, kivo_error=[%X]\n",
                __func__, SLIB_SOURCE, __LINE__, name, KIVO_MAIL_DDNS_CONF, std::strerror(errno), errno,
                SLIBErrorGet());
        return -1;
    }
    // SLIBFileGetSection takes the hash pointer by address and may change it, so hash gives the
    // pointer up for the call and takes back whatever comes out, also on failure.
    SLIBSTRHASH *read = hash.release();
    const int found = SLIBFileGetSection(KIVO_MAIL_DDNS_CONF, name, &read);
    hash.reset(read);
    if (found < 0) {
        SLIBLog(LOG_ERR, "%s(%s:%d): Failed to get section from %s by name %s , ret=%d, errno=%s/%d\n", __func__,
                SLIB_SOURCE, __LINE__, KIVO_MAIL_DDNS_CONF, name, found, std::strerror(errno), errno);
        return -1;
    }
    // An absent section returns 0 and leaves conf untouched.
    if (found == 0)
        return 0;
    *conf = KIVODDNSCONF{};
    std::snprintf(conf->name, sizeof(conf->name), "%s", name);
    // All three keys are tried even after one fails, so every missing key gets logged.
    const bool host = copy_key(hash.get(), "hostname", name, conf->hostname);
    const bool user = copy_key(hash.get(), "username", name, conf->username);
    const bool pass = copy_key(hash.get(), "passwd", name, conf->passwd);
    return host && user && pass ? 1 : -1;
}
