/*
 * Deletes the hosts.deny lines whose blocked address is in the caller's list and returns how many
 * were removed. The addresses become keys of a hash, and SLIBFileRewrite then runs
 * copy_but_blocked. That callback copies every other line to the output and counts the dropped
 * ones in the Deletion it shares with delete_blocked. With no input stream, or with nothing
 * dropped, it returns SLIB_REWRITE_KEEP so the file is left alone.
 */
#include <sdk/conf.h>

#include "autoblock_internal.h"

using namespace slib::autoblock;

namespace {

struct Deletion {
    OwnedHash blocked{512};
    int dropped = 0;
};

int copy_but_blocked(FILE *in, FILE *out, void *context)
{
    auto &deletion = *static_cast<Deletion *>(context);
    if (in == nullptr)
        return SLIB_REWRITE_KEEP;
    slib::LineReader reader(in);
    std::string_view line;
    std::string field;
    while (reader.next(line)) {
        // A line is dropped when its field is a key of the hash; the stored empty value only marks
        // membership.
        if (hosts_deny_field(line, field) && SzSLIBSzHashGetValue(deletion.blocked.p, field.c_str()) != nullptr) {
            ++deletion.dropped;
            continue;
        }
        if (fwrite(line.data(), 1, line.size(), out) != line.size()) {
            SLIB_ERR(ERR_WRITE_FAILED);
            SLIB_LOG_AT(LOG_ERR, "fputs(szBuf, pfStreamOut) failed; [szBuf] == [%.*s]", static_cast<int>(line.size()),
                        line.data());
            return -1;
        }
    }
    if (ferror(in)) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    // Nothing to drop: the file stays as it is.
    return deletion.dropped > 0 ? 0 : SLIB_REWRITE_KEEP;
}

int delete_blocked(const SLIBSTRLIST &list)
{
    Deletion deletion;
    if (deletion.blocked.p == nullptr) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        // A repeated address only sets the same key again.
        if (SLIBSzHashSetValue(&deletion.blocked.p, SLIBSzListGet(&list, static_cast<int>(i)), "") < 0) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    if (SLIBFileRewrite(KIVO_HOSTS_DENY_PATH, copy_but_blocked, &deletion, 0) < 0) {
        SLIB_LOG_AT(LOG_ERR, "NetBackupIModifyConf(&pshHashDel) failed");
        return -1;
    }
    return deletion.dropped;
}

} // namespace

extern "C" int ConnSecurityDenyIPDelete(const SLIBSTRLIST *list)
{
    if (list == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] { return delete_blocked(*list); });
}
