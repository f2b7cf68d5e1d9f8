/*
 * Rewrites the FTP chroot list through SLIBFileRewrite. edit_names keeps each old name that is
 * neither in the drop list nor already kept, writes those names, then appends each added name not
 * yet present. All comparisons ignore case but require equal length.
 */
#include <strings.h>

#include <vector>

#include <sdk/conf.h>

#include "autoblock_internal.h"

namespace slib::autoblock {

namespace {

// A newly made file gets this mode only when names are added; a pure delete passes 0.
constexpr mode_t kNewListMode = 0644;

struct ChrootEdit {
    const SLIBSTRLIST *add;
    const SLIBSTRLIST *drop;
};

bool same_name(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so "Bob" matches "bob" but not "bobby".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool listed(const SLIBSTRLIST *list, std::string_view name)
{
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (same_name(SLIBSzListGet(list, static_cast<int>(i)), name))
            return true;
    }
    return false;
}

bool put_line(FILE *out, std::string_view name)
{
    if (fprintf(out, "%.*s\n", static_cast<int>(name.size()), name.data()) < 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        return false;
    }
    return true;
}

bool kept_already(const std::vector<std::string> &kept, std::string_view name)
{
    for (const std::string &each : kept) {
        if (same_name(each, name))
            return true;
    }
    return false;
}

int edit_names(FILE *in, FILE *out, void *context)
{
    const auto &edit = *static_cast<const ChrootEdit *>(context);
    std::vector<std::string> kept;
    slib::LineReader reader(in);
    std::string_view line;
    std::string_view name;
    // One line per name whatever its case: a name the list holds twice is kept once.
    while (in != nullptr && reader.next(line)) {
        if (chroot_name(line, name) && !listed(edit.drop, name) && !kept_already(kept, name))
            kept.emplace_back(name);
    }
    if (in != nullptr && ferror(in)) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    for (const std::string &each : kept) {
        if (!put_line(out, each))
            return -1;
    }
    for (uint32_t i = 0; edit.add != nullptr && i < edit.add->count; ++i) {
        const char *added = SLIBSzListGet(edit.add, static_cast<int>(i));
        // An added name that the file already holds, or that appears twice in add, is written
        // once. Adding it to kept makes later repeats skip.
        if (kept_already(kept, added))
            continue;
        if (!put_line(out, added))
            return -1;
        kept.emplace_back(added);
    }
    return 0;
}

} // namespace

int rewrite_chroot_list(const SLIBSTRLIST *add, const SLIBSTRLIST *drop)
{
    ChrootEdit edit{add, drop};
    return SLIBFileRewrite(KIVO_FTP_CHROOT_PATH, edit_names, &edit, add != nullptr ? kNewListMode : 0) < 0 ? -1 : 0;
}

} // namespace slib::autoblock
