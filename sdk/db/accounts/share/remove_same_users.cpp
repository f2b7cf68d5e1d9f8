#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/share.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>
#include <sdk/strutil.h>

namespace {

// The names of a list, the distinct ones, and these in the hash's order.
struct Names {
    SLIBSTRLIST *all = PslSLIBSzListAlloc(0);
    SLIBSTRHASH *distinct = SLIBSzHashAlloc(0);
    SLIBSTRLIST *keys = PslSLIBSzListAlloc(0);
    ~Names()
    {
        SLIBSzListFree(all);
        SLIBSzHashFree(distinct);
        SLIBSzListFree(keys);
    }
};

} // namespace

extern "C" int RemoveSameUsers(char *list)
{
    if (list == nullptr) {
        SLIB_LOG_AT(LOG_ERR, "szUserList is NULL!!\n");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (*list == '\0')
        return 0;
    return SLIB_NO_THROW(-1, [&] {
        Names names;
        if (names.all == nullptr || names.distinct == nullptr || names.keys == nullptr)
            return -1;
        const int count = SLIBStrTok(list, ",", &names.all);
        if (count < 0)
            return -1;
        for (int i = 0; i < count; ++i) {
            if (SLIBSzHashSetValue(&names.distinct, SLIBSzListGet(names.all, i), "1") < 0)
                return -1;
        }
        const int kept = SLIBSzHashEnumKey(names.distinct, &names.keys);
        if (kept < 0)
            return -1;
        // The names left are never longer than the text they came from.
        std::string joined;
        for (int i = 0; i < kept; ++i) {
            if (i > 0)
                joined += ',';
            joined += SLIBSzListGet(names.keys, i);
        }
        std::memcpy(list, joined.c_str(), joined.size() + 1);
        return 1;
    });
}
