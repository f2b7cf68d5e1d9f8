/*
 * Reads a stream line by line into a reused buffer, and remembers whether reading ended in an
 * error, so that finish can report it.
 */
#include <cerrno>
#include <cstdio>

#include <sdk/internal/toolkit.h>

namespace slib {

bool LineReader::next(std::string_view &line) noexcept
{
    errno = 0;
    ssize_t length = getline(&buffer_, &capacity_, in_);
    if (length < 0) {
        // Reaching end of file with the error flag clear is not a failure; any other negative
        // return is.
        failed_ = !std::feof(in_) || std::ferror(in_);
        return false;
    }
    // The view points into buffer_, which getline may move or overwrite, so it holds only until
    // the next call.
    line = std::string_view(buffer_, static_cast<size_t>(length));
    return true;
}

int LineReader::finish(int result) const noexcept
{
    if (failed_) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    return result;
}

} // namespace slib
