/*
 * Adds each slave that KIVONetLinkAggrPhyGet lists to a bond record; returns 0, or -1 when
 * allocation or an add fails.
 */
#include <sdk/error.h>
#include <sdk/strlist.h>

#include "net_internal.h"

namespace slib::net {

namespace {
struct ListFree {
    void operator()(SLIBSTRLIST *list) const noexcept { SLIBSzListFree(list); }
};
}  // namespace

int add_live_slaves(KIVOLINKAGGR &record)
{
    std::unique_ptr<SLIBSTRLIST, ListFree> list(PslSLIBSzListAlloc(1024));
    if (!list) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The call may replace the list, so ownership leaves the holder for the call and comes back
    // after it.
    SLIBSTRLIST *raw = list.release();
    int count = KIVONetLinkAggrPhyGet(&record, &raw);
    list.reset(raw);
    for (int i = 0; i < count; ++i)
        if (KIVONetLinkAggrOptSlaveAdd(&record, SLIBSzListGet(list.get(), i)) < 0)
            return -1;
    return 0;
}

}  // namespace slib::net
