/*
 * Runs a caller's transform from the current file into a temporary copy and commits the copy
 * unless the transform declines or fails. A missing file can be started empty when create_mode is
 * set.
 */
#include <cerrno>
#include <unistd.h>

#include <sdk/conf.h>

#include "conf_internal.h"

using namespace slib::conf;

extern "C" int SLIBFileRewrite(const char *path, SLIBFileRewriteFn transform, void *context, mode_t create_mode)
{
    if (path == nullptr || transform == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    return SLIB_NO_THROW(-1, [&] {
        Rewrite rewrite;
        if (rewrite.open(path) != 0) {
            // With create_mode 0, a missing file is an error. Otherwise in() has no stream and the
            // transform writes from nothing.
            if (rewrite.open_errno() != ENOENT || create_mode == 0)
                return -1;
            if (rewrite.open_new(path, getuid(), getgid(), create_mode) != 0)
                return -1;
        }
        int decision = transform(rewrite.in(), rewrite.out(), context);
        if (decision < 0)
            return -1;
        if (rewrite.in() != nullptr && std::ferror(rewrite.in())) {
            SLIB_ERR(ERR_READ_FAILED);
            return -1;
        }
        if (decision == SLIB_REWRITE_KEEP)
            return 0;
        return rewrite.commit() == 0 ? 1 : -1;
    });
}
