/*
 * Removes duplicate names from a comma-separated list in place. The names are put into a string
 * hash, its keys are enumerated and joined with commas, and empty names are dropped. The output
 * follows the order SLIBSzHashEnumKey gives, which need not match the input. Returns 1 when the
 * list is rewritten, 0 for an empty list, and -1 on null input or failure.
 */
#include <cstring>
#include <string>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>
#include <sdk/share.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

namespace {

// The distinct names of a list and, once enumerated, the list of them.
struct Names {
    SLIBSTRHASH *hash = SLIBSzHashAlloc(0);
    SLIBSTRLIST *keys = PslSLIBSzListAlloc(0);
    ~Names()
    {
        SLIBSzHashFree(hash);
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
        if (names.hash == nullptr || names.keys == nullptr)
            return -1;
        const std::string text(list);
        size_t start = 0;
        // Using <= lets a trailing comma yield one last empty name, which is then skipped.
        while (start <= text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string name = text.substr(start, end - start);
            if (!name.empty() && SLIBSzHashSetValue(&names.hash, name.c_str(), "1") < 0)
                return -1;
            start = end + 1;
        }
        // Example: "a,,b,a" leaves two keys, so two names are joined.
        const int count = SLIBSzHashEnumKey(names.hash, &names.keys);
        if (count < 0)
            return -1;
        // The names left are never longer than the text they came from.
        std::string joined;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                joined += ',';
            joined += SLIBSzListGet(names.keys, i);
        }
        // The copy includes the terminator, so the caller's buffer ends at the shorter list.
        std::memcpy(list, joined.c_str(), joined.size() + 1);
        return 1;
    });
}
