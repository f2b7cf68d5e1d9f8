/*
 * Reads the hosts deny file and appends each field that lies between the first and second colon of
 * a line and is an IP address to the caller's list. The exported entry checks the list, opens the
 * file and hands the stream to push_blocked, which filters each line through hosts_deny_field and
 * KIVONetIsIPAddr. The result is the list's count, or -1.
 */
#include <cerrno>
#include <cstring>

#include <sdk/net.h>

#include "autoblock_internal.h"

namespace {

constexpr const char *kName = "ConnSecurityDenyIPEnum";

int push_blocked(FILE *in, SLIBSTRLIST **list)
{
    slib::LineReader reader(in);
    std::string_view line;
    std::string field;
    int result = 0;
    while (reader.next(line)) {
        if (!slib::autoblock::hosts_deny_field(line, field) || KIVONetIsIPAddr(field.c_str()) != 1)
            continue;
        if (SLIBSzListPush(list, field.c_str()) < 0) {
            SLIBLog(LOG_ERR, "%s: %s(%d) - SLIBSzListPush(%s) failed!! err=[%d]\n", SLIB_SOURCE, kName, __LINE__,
                    field.c_str(), SLIBErrorGet());
            result = -1;
            break;
        }
    }
    // A read error is reported only when no push has failed first, so the push failure stays the
    // error that was set.
    if (result == 0 && ferror(in)) {
        SLIB_ERR(ERR_READ_FAILED);
        result = -1;
    }
    // The count covers the whole list, including items the caller had in it before the call.
    return result < 0 ? -1 : static_cast<int>((*list)->count);
}

} // namespace

extern "C" int ConnSecurityDenyIPEnum(SLIBSTRLIST **list)
{
    if (list == nullptr || *list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        const slib::File in(fopen(KIVO_HOSTS_DENY_PATH, "re"));
        if (!in) {
            const int err = errno;
            SLIBLog(LOG_ERR, "%s: %s(%d) - fopen(%s) failed!! err=[%s]\n", SLIB_SOURCE, kName, __LINE__,
                    KIVO_HOSTS_DENY_PATH, strerror(err));
            SLIB_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        return push_blocked(in.get(), list);
    });
}
