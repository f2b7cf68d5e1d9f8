/*
 * Rewrites a comma-separated list so that entries naming "@old_name" name "@new_name" instead.
 * Entries are compared after trimming spaces and tabs, and the commas and blanks around them are
 * kept. It returns 1 with a strdup'd string in *out when an entry changed. It returns 0 with *out
 * pointing at text itself when none did. It returns -1 on bad input or lack of memory. *out must
 * be null on entry.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sdk/error.h>
#include <sdk/group.h>
#include <sdk/internal/toolkit.h>

namespace {

std::string_view trimmed(std::string_view entry, size_t &lead)
{
    // An all-blank entry gives an empty core, which never equals a reference, since every
    // reference starts with '@'.
    lead = entry.find_first_not_of(" \t");
    if (lead == std::string_view::npos) {
        lead = entry.size();
        return {};
    }
    const size_t last = entry.find_last_not_of(" \t");
    return entry.substr(lead, last - lead + 1);
}

// Every entry that is exactly "@old" (blanks around it kept) becomes "@new_name".
bool replace_entries(std::string_view text, const std::string &old_ref, const std::string &new_ref,
                     std::string &out)
{
    bool changed = false;
    for (;;) {
        const size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        size_t lead = 0;
        const std::string_view core = trimmed(entry, lead);
        // The comparison is exact and case-sensitive: "@OLD" is not replaced when old_name is
        // "old".
        if (core == old_ref) {
            // With old "old" and new "new", " @old ,x" becomes " @new ,x".
            out.append(entry.substr(0, lead)).append(new_ref).append(entry.substr(lead + core.size()));
            changed = true;
        } else {
            out.append(entry);
        }
        // The last entry has no comma after it, so none is added.
        if (comma == std::string_view::npos)
            return changed;
        out += ',';
        text.remove_prefix(comma + 1);
    }
}

} // namespace

extern "C" int ReplaceGrpInString(const char *text, char **out, const char *old_name, const char *new_name)
{
    return SLIB_NO_THROW(-1, [&] {
        if (text == nullptr || out == nullptr || *out != nullptr || old_name == nullptr || new_name == nullptr) {
            SLIB_ERR(ERR_BAD_PARAMETER);
            return -1;
        }
        std::string result;
        if (*text == '\0' ||
            !replace_entries(text, std::string("@") + old_name, std::string("@") + new_name, result)) {
            *out = const_cast<char *>(text);
            return 0;
        }
        char *copy = strdup(result.c_str());
        if (copy == nullptr) {
            SLIB_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *out = copy;
        return 1;
    });
}
