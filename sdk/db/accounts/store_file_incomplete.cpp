/*
 * Tells whether a store file has to be rebuilt. It is true when the file cannot be stat'ed,
 * including when it does not exist, or when it is smaller than kStoreMinSize, and the reason is
 * logged. Otherwise it is false.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <sdk/error.h>

#include "accounts_internal.h"

namespace slib::accounts {

bool store_file_incomplete(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SLIB_LOG_AT(LOG_ERR, "stat(%s) failed, so rebuild db. (errno=%s)", path.c_str(), std::strerror(errno));
        return true;
    }
    if (st.st_size < kStoreMinSize) {
        SLIB_LOG_AT(LOG_ERR, "st_size(%s)=%llu, so rebuild db.", path.c_str(),
                    static_cast<unsigned long long>(st.st_size));
        return true;
    }
    return false;
}

} // namespace slib::accounts
