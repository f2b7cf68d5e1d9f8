/*
 * Loads the SMTP settings from the system settings file into a KIVOMAILCONF: server, port, auth
 * and SSL flags, credentials and two recipient addresses. read_all stops at the first key that
 * fails to read. KIVOMailGet then frees whatever was already copied, so on -1 the record holds no
 * heap texts.
 */
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include <sdk/conf.h>

#include "mail_internal.h"

namespace {
constexpr const char kLogName[] = "KIVOMailGet";
}

namespace {

constexpr int kSettingSize = 256;

/* The value of key into a heap text ("" when missing); -1 on a read error. */
int read_text(const char *key, char **out)
{
    // Values longer than kSettingSize - 1 bytes are cut to fit the buffer.
    char value[kSettingSize] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, key, value, sizeof(value), 0) < 0)
        return -1;
    *out = strdup(value);
    if (*out == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    return 0;
}

int read_yes(const char *key, int *out)
{
    char value[kSettingSize] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, key, value, sizeof(value), 0) < 0)
        return -1;
    *out = strcasecmp(value, "yes") == 0 ? 1 : 0;
    return 0;
}

int read_port(int *out)
{
    char value[kSettingSize] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "eventport", value, sizeof(value), 0) < 0)
        return -1;
    *out = std::atoi(value);
    // A zero, negative or non-numeric port falls back to 25; e.g. "abc" makes atoi return 0, hence
    // 25.
    if (*out <= 0)
        *out = 25;
    return 0;
}

int read_all(KIVOMAILCONF *conf)
{
    if (read_text("eventsmtp", &conf->server) < 0) {
        MAIL_LOG("Failed to get SMTP server setting.");
        return -1;
    }
    if (read_port(&conf->port) < 0) {
        MAIL_LOG("Failed to get SMTP port setting.");
        return -1;
    }
    if (read_yes("eventauth", &conf->auth) < 0) {
        MAIL_LOG("Failed to get SMTP auth setting.");
        return -1;
    }
    if (read_text("eventuser", &conf->user) < 0) {
        MAIL_LOG("Failed to get SMTP auth user.");
        return -1;
    }
    if (read_text("eventpass", &conf->pass) < 0) {
        MAIL_LOG("Failed to get SMTP auth pass.");
        return -1;
    }
    if (read_yes("eventusessl", &conf->ssl) < 0) {
        MAIL_LOG("Failed to get SMTP auth setting.");
        return -1;
    }
    if (read_text("eventmail1", &conf->mail1) < 0 || read_text("eventmail2", &conf->mail2) < 0) {
        MAIL_LOG("Failed to get SMTP auth pass.");
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOMailGet(KIVOMAILCONF *conf)
{
    if (conf == nullptr) {
        MAIL_LOG("Bad parameter.");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    *conf = KIVOMAILCONF{};
    if (read_all(conf) < 0) {
        KIVOMailFree(conf);
        return -1;
    }
    return 0;
}
