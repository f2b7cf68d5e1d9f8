#include <sdk/error.h>

#include "accounts_internal.h"

namespace slib::accounts {

int for_each_line(FILE *in, bool skip_comments, const std::function<int(std::string_view)> &put)
{
    LineReader reader(in);
    std::string_view line;
    while (reader.next(line)) {
        if (skip_comments && line.starts_with('#'))
            continue;
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        // A line ends at a NUL for every other reader of the file (the C library's among them):
        // what follows would be stored, then lost when the stored line is written back.
        line = line.substr(0, line.find('\0'));
        if (put(line) != 0)
            return -1;
    }
    return reader.finish(0);
}

} // namespace slib::accounts
