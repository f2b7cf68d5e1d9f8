#include <sdk/autoblock.h>
#include <sdk/conf.h>
#include <sdk/strlist.h>

#include "run/run.h"

namespace {

struct List {
    SLIBSTRLIST *p = PslSLIBSzListAlloc(1024);
    List() = default;
    ~List() { SLIBSzListFree(p); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
};

// The policy the FTP server's own automatic deny had.
constexpr KIVOAUTOBLOCKCONF kFtpPolicy = {5, 10, 0, 0};

// Every address of list into the auto-block list; false when one could not be added.
bool add_all(const SLIBSTRLIST *list)
{
    bool all = true;
    for (uint32_t i = 0; i < list->count; ++i) {
        const char *address = SLIBSzListGet(list, static_cast<int>(i));
        if (KIVOAutoBlockIPAdd(address) != 0) {
            UPDT_LOG_AT(LOG_ERR, "KIVOAutoBlockIPAdd() failed!! szIP=[%s], kivoerr=[0x%04X]", address, SLIBErrorGet());
            all = false;
        }
    }
    return all;
}

} // namespace

// hosts.deny loses an address only when every address reached the auto-block list.
extern "C" int AutoBlockConvertFTPBlockIP(void)
{
    List blocked;
    if (blocked.p == nullptr) {
        UPDT_LOG_AT(LOG_ERR, "Out of memory!!");
        return -1;
    }
    SLIBSzListSortItems(blocked.p, SLIB_LIST_SORT_CASE);
    if (ConnSecurityDenyIPEnum(&blocked.p) < 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to get FTP blocked ip list.");
        return -1;
    }
    if (blocked.p->count == 0)
        return 0;
    if (SLIBFileCheckKeyValue(SLIB_KIVOINFO_PATH, "ftpipautodeny", "yes", 0) == 1 &&
        KIVOAutoBlockConfSet(&kFtpPolicy) != 0)
        UPDT_LOG_AT(LOG_ERR, "Failed to set autoblock config.");
    SLIBFileRemoveKey(SLIB_KIVOINFO_PATH, "ftpipautodeny");
    if (!add_all(blocked.p))
        return 0;
    if (ConnSecurityDenyIPDelete(blocked.p) < 0) {
        UPDT_LOG_AT(LOG_ERR, "Failed to delete FTP blocked hosts. kivoerr=[0x%04X]", SLIBErrorGet());
        return -1;
    }
    return 0;
}
