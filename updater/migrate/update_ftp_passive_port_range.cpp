/*
 * Keeps the FTP passive port range in kivoinfo to at most 128 ports by lowering ftphighport, never
 * ftplowport. Both keys are read first, and a read error on either returns -1 without changing
 * anything.
 */
#include <cstdio>
#include <cstdlib>

#include <sdk/conf.h>

#include "run/run.h"

namespace {

constexpr const char *kName = "UpdateFTPPassivePortRange";
constexpr long kMaxPorts = 128;

// The port number of key; a missing key counts as 0. false on a read error.
bool read_port(const char *key, long &port)
{
    char value[128] = "";
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, key, value, sizeof(value), 0) < 0)
        return false;
    // An empty or non-numeric value parses as 0.
    port = strtol(value, nullptr, 10);
    return true;
}

} // namespace

extern "C" int UpdateFTPPassivePortRange(void)
{
    long low = 0;
    long high = 0;
    if (!read_port("ftplowport", low)) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "SLIBFileGetKeyValue(SZF_KIVO_INFO, SZK_FTP_LOW_PORT) fail");
        return -1;
    }
    if (!read_port("ftphighport", high)) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "SLIBFileGetKeyValue(SZF_KIVO_INFO, SZK_FTP_HIGH_PORT) fail");
        return -1;
    }
    // Both ends count: low 55536 with high 55663 is 128 ports and is kept, while high 55700 gives
    // 165, so high is rewritten as 55536+127=55663.
    if (high - low + 1 <= kMaxPorts)
        return 0;
    // The low end stays.
    char text[32];
    snprintf(text, sizeof(text), "%ld", low + kMaxPorts - 1);
    if (KIVOINFOSetKeyValue("ftphighport", text) != 0) {
        UPDT_LOG_AT_AS(kName, LOG_ERR, "KIVOINFOSetKeyValue(SZK_FTP_HIGH_PORT, szBuf=[%s]) fail", text);
        return -1;
    }
    return 0;
}
