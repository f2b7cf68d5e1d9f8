/*
 * Rewrites a configuration file through a temporary copy, replacing or deleting every block headed
 * by a given section name. The commit happens only when at least one such header was found.
 */
#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

namespace {

struct SectionEdit {
    std::string_view section;
    const char *name;
    SLIBSTRHASH *entries; /* NULL: the section is deleted */
    const char *format;
};

/* Copies the file, writing the new section in place of every header of the
 * old one; the old section's comment lines follow the new entries. */
int copy_replacing(Rewrite &rewrite, const SectionEdit &edit, bool &found)
{
    LineReader reader(rewrite.in());
    std::string_view line;
    bool replacing = false;
    while (reader.next(line)) {
        if (!line.empty() && line.front() == '[') {
            // Each header line switches the mode: after a matching header, lines are dropped,
            // except comments, until the next header of any section.
            replacing = is_header_of(line, edit.section);
            if (replacing) {
                found = true;
                if (edit.entries != nullptr && SLIBSzHashToFile(rewrite.out(), edit.name, edit.entries, edit.format) != 0)
                    return -1;
                continue;
            }
        } else if (replacing && !is_comment(line)) {
            continue;
        }
        if (rewrite.write(line) != 0)
            return -1;
    }
    return reader.finish(0);
}

} // namespace

extern "C" int SLIBFileModifySection(const char *path, const char *section, const char *new_name, SLIBSTRHASH *entries,
                                     int flags, const char *format)
{
    const char *name = new_name != nullptr ? new_name : section;
    // Bit 0x1 writes entries under the new name. Without it, entries is ignored and the matching
    // sections are deleted.
    bool write_new = (flags & 0x1) != 0;
    if (path == nullptr || section == nullptr || (write_new && (entries == nullptr || !hash_entries_valid(entries))) ||
        std::string_view(name).find_first_of("\r\n") != std::string_view::npos) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return with_rewrite(path, [&](Rewrite &rewrite) {
        bool found = false;
        SectionEdit edit{section, name, write_new ? entries : nullptr, format};
        if (copy_replacing(rewrite, edit, found) != 0)
            return -1;
        if (!found) {
            SLIB_ERR(ERR_NOT_FOUND);
            // Not finding the section returns 0 without committing, so the file is left as it was.
            return 0;
        }
        return rewrite.commit() == 0 ? 1 : -1;
    });
}
