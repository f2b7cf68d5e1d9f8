/*
 * Reads the first line of a file into a string, without its line ending; a file that opens but
 * yields no line fails with ERR_READ_FAILED.
 */
#include <sdk/error.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net_internal.h"

namespace slib::net {

int read_first_line(const char *path, std::string &line)
{
    File in(std::fopen(path, "r"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    LineReader reader(in.get());
    std::string_view first;
    if (!reader.next(first)) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    line.assign(first);
    // "1500\r\n" becomes "1500".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return 0;
}

}  // namespace slib::net
