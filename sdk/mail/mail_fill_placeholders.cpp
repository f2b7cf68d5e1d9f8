/*
 * Fills the placeholders of a working mail file in place. fill_placeholders copies the caller's
 * hash, and add_own adds the library's own values: company name, short host name, date, time,
 * interface addresses and admin URLs. replace_all then substitutes each key in the file with its
 * value flattened to one line. Address and URL lists are joined with ", " and cut at kListSize - 1
 * characters, and a dynamic DNS URL is appended when that feature is on.
 */
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include <sdk/conf.h>
#include <sdk/net.h>
#include <sdk/strlist.h>

#include "mail_internal.h"

namespace {
constexpr const char kLogName[] = "KIVOMailReadByTagAndConvert";
}

namespace {

constexpr int kListSize = 256;
constexpr int kMaxInterfaces = 8;

using slib::mail::Hash;

struct ListFree {
    void operator()(SLIBSTRLIST *list) const { SLIBSzListFree(list); }
};

// The value is read into a size-byte buffer; the result is on_error when the read fails,
// on_missing when the key is absent, otherwise the text up to its first NUL.
std::string key_value(const char *path, const char *key, int size, const char *on_error, const char *on_missing)
{
    std::string value(static_cast<size_t>(size), '\0');
    const int found = SLIBFileGetKeyValue(path, key, value.data(), size, 0);
    if (found < 0)
        return on_error;
    if (found == 0)
        return on_missing;
    return value.c_str();
}

/* Appends an item to a list of kListSize bytes, cut as the buffer would cut it. */
void append_cut(std::string &list, const std::string &item)
{
    // Example: with 250 characters already, a 10-character item leaves 255, which is what a
    // 256-byte buffer holds before its terminator.
    list += item;
    if (list.size() > kListSize - 1)
        list.resize(kListSize - 1);
}

void drop_last_separator(std::string &list)
{
    // This strips the ", " left behind by the last item; a list cut inside an item keeps its cut
    // end.
    if (list.size() >= 2 && list.compare(list.size() - 2, 2, ", ") == 0)
        list.resize(list.size() - 2);
}

std::vector<std::string> interface_addresses()
{
    std::vector<std::string> addresses;
    KIVONETIF records[kMaxInterfaces] = {};
    const int count = KIVONetGetInterfaceInfo(records, kMaxInterfaces, KIVO_NET_IF_ADDRESSED);
    for (int i = 0; i < count; ++i) {
        char address[INET_ADDRSTRLEN] = {};
        char netmask[INET_ADDRSTRLEN] = {};
        if (KIVONetGetIfAddr(records[i].name, address, netmask) == 1 && std::strcmp(address, "0.0.0.0") != 0)
            addresses.emplace_back(address);
    }
    return addresses;
}

/* ", http://<DDNS host>:<port>/" when dynamic DNS is on, else "". */
std::string ddns_url(const std::string &port)
{
    // Both fallbacks are empty, so anything but a stored "yes" turns the URL off.
    if (key_value(SLIB_KIVOINFO_PATH, "ddns_update", kListSize, "", "") != "yes")
        return {};
    char select[1024] = {};
    if (SLIBFileGetKeyValue(SLIB_KIVOINFO_PATH, "ddns_select", select, sizeof(select), 0) < 1) {
        SLIB_LOG_AT(LOG_ERR, "Failed to get ddns_select of /etc/kivoinfo.conf.");
        return {};
    }
    KIVODDNSCONF ddns{};
    const int found = KIVODDNSConfigGet(select, &ddns);
    if (found < 0)
        SLIB_LOG_AT(LOG_ERR, "Failed to get DDNS info by select name %s.", select);
    // A result of 0 (section absent) also gives no URL, but only a negative one is logged.
    if (found != 1)
        return {};
    return ", http://" + std::string(ddns.hostname) + ":" + port + "/";
}

int add_network(SLIBSTRHASH **hash)
{
    const std::string port = key_value(SLIB_KIVOINFO_PATH, "admin_port", kListSize, "5000", "5000");
    std::string addresses;
    std::string urls;
    for (const std::string &address : interface_addresses()) {
        append_cut(addresses, address + ", ");
        append_cut(urls, "http://" + address + ":" + port + "/, ");
    }
    drop_last_separator(addresses);
    drop_last_separator(urls);
    // The DDNS URL carries its own leading ", ", so it is appended only after the separators are
    // trimmed.
    urls += ddns_url(port);
    if (SLIBSzHashSetValue(hash, "%IP_ADDR%", addresses.c_str()) < 0 ||
        SLIBSzHashSetValue(hash, "%HTTP_URL%", urls.c_str()) < 0)
        return -1;
    return 0;
}

int add_own(SLIBSTRHASH **hash)
{
    const std::string company =
        key_value(SLIB_KIVOINFO_DEFAULTS_PATH, "mailfrom", kListSize, "Storalis", "");
    KIVOTIMEDATE now{};
    if (KIVOTimeDateGet(&now) < 0)
        return -1;
    char date[64];
    char time[64];
    // The date is year/month/day with two-digit month and day, and the time is
    // hours:minutes:seconds, each two digits.
    std::snprintf(date, sizeof(date), "%d/%02d/%02d", now.year, now.month, now.day);
    std::snprintf(time, sizeof(time), "%02d:%02d:%02d", now.hour, now.minute, now.second);
    if (SLIBSzHashSetValue(hash, "%COMPANY_NAME%", company.c_str()) < 0 ||
        SLIBSzHashSetValue(hash, "%HOSTNAME%", slib::mail::short_host_name().c_str()) < 0 ||
        SLIBSzHashSetValue(hash, "%DATE%", date) < 0 || SLIBSzHashSetValue(hash, "%TIME%", time) < 0)
        return -1;
    return add_network(hash);
}

/* The caller's placeholders in a hash of our own, so the caller's block is never grown. */
Hash copy_of(const SLIBSTRHASH *caller)
{
    SLIBSTRHASH *copy = SLIBSzHashAlloc(512);
    // Every slot of the caller's table is walked, and slots with a null key are skipped. A failed
    // insert frees the copy and ends the loop, so an empty Hash comes back and the caller reports
    // it as an allocation failure. A null caller gives an empty copy.
    for (uint32_t i = 0; copy != nullptr && caller != nullptr && i < caller->slots; ++i) {
        const char *key = SLIBSzHashSlotKey(caller, i);
        if (key != nullptr && SLIBSzHashSetValue(&copy, key, SLIBSzHashSlotValue(caller, i)) < 0) {
            SLIBSzHashFree(copy);
            copy = nullptr;
        }
    }
    return Hash(copy);
}

/* A value stays on its line: a line end in it could start a header or a recipient of its own. */
std::string one_line(const char *value)
{
    std::string text(value);
    for (char &c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

int replace_all(const char *path, const SLIBSTRHASH *hash)
{
    SLIBSTRLIST *raw = PslSLIBSzListAlloc(1024);
    if (raw == nullptr)
        return -1;
    const int listed = SLIBSzHashEnumKey(hash, &raw);
    std::unique_ptr<SLIBSTRLIST, ListFree> keys(raw);
    if (listed < 0)
        return -1;
    // Keys are substituted in enumeration order; the first failure stops the loop and leaves the
    // file partly filled.
    for (uint32_t i = 0; i < keys->count; ++i) {
        const char *key = SLIBSzListGet(keys.get(), static_cast<int>(i));
        const char *value = SzSLIBSzHashGetValue(hash, key);
        if (value == nullptr || SLIBFileReplaceSubStr(path, key, one_line(value).c_str()) < 0)
            return -1;
    }
    return 0;
}

} // namespace

namespace slib::mail {

int fill_placeholders(const char *path, const SLIBSTRHASH *caller)
{
    Hash hash = copy_of(caller);
    if (!hash) {
        MAIL_LOG("Failed to alloc memory for hash.");
        return -1;
    }
    // add_own takes the hash by address because setting values may change the pointer; ownership
    // goes back to hash before the result is checked.
    SLIBSTRHASH *raw = hash.release();
    const int added = add_own(&raw);
    hash.reset(raw);
    if (added < 0)
        return -1;
    return replace_all(path, hash.get());
}

} // namespace slib::mail
