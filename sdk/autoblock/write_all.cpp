/*
 * Writes all of data to fd, looping over partial writes and retrying on EINTR. A zero-byte write
 * or any other error sets ERR_WRITE_FAILED and returns -1.
 */
#include <unistd.h>

#include <cerrno>

#include "autoblock_internal.h"

namespace slib::autoblock {

int write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            SLIB_ERR(ERR_WRITE_FAILED);
            return -1;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

} // namespace slib::autoblock
