/*
 * Replaces a file durably by writing the new content to a temporary file beside it and renaming
 * that file over the path. open refuses a file that cannot be opened or is a directory, and keeps
 * its stat so commit can restore the owner and mode; open_new takes the owner and mode from the
 * caller instead. After the write calls, commit flushes, fsyncs, applies the owner and mode,
 * closes and renames. Each failure in commit calls discard, which unlinks the temporary file.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <sdk/error.h>

#include "conf_internal.h"

namespace slib::conf {

int open_regular(const char *path, File &in, struct stat &st)
{
    in.reset(std::fopen(path, "re"));
    if (!in) {
        // errno is kept across SLIB_ERR so that Rewrite::open can copy the real open failure into
        // open_errno_.
        int saved = errno;
        SLIB_ERR(ERR_OPEN_FAILED);
        errno = saved;
        return -1;
    }
    if (fstat(fileno(in.get()), &st) != 0) {
        SLIB_ERR(ERR_STAT_FAILED);
        in.reset();
        // Both refusals set errno themselves: a failed fstat reports EIO, and a directory reports
        // EISDIR.
        errno = EIO;
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        SLIB_ERR(ERR_OPEN_FAILED);
        in.reset();
        errno = EISDIR;
        return -1;
    }
    return 0;
}

int Rewrite::open(const char *path)
{
    open_errno_ = 0;
    if (open_regular(path, in_, owner_) != 0) {
        open_errno_ = errno;
        return -1;
    }
    return create_temp(path);
}

int Rewrite::open_new(const char *path, uid_t uid, gid_t gid, mode_t mode)
{
    owner_ = {};
    owner_.st_uid = uid;
    owner_.st_gid = gid;
    owner_.st_mode = mode;
    return create_temp(path);
}

int Rewrite::create_temp(const char *path)
{
    path_ = path;
    // mkostemp replaces the six X's with a unique suffix. The file sits beside path, so the final
    // rename stays inside one file system.
    std::string name = path_ + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        SLIB_ERR(ERR_OPEN_FAILED);
        SLIB_LOG_AT(LOG_ERR, "mkstemp(%s) failed: %m", name.c_str());
        return -1;
    }
    temp_path_ = name;
    out_.reset(fdopen(fd, "w"));
    if (!out_) {
        close(fd);
        SLIB_ERR(ERR_OPEN_FAILED);
        discard();
        return -1;
    }
    return 0;
}

int Rewrite::write(std::string_view bytes)
{
    if (!write_all(out_.get(), bytes)) {
        SLIB_ERR(ERR_WRITE_FAILED);
        SLIB_LOG_AT(LOG_ERR, "failed to write %s: %m", temp_path_.c_str());
        return -1;
    }
    return 0;
}

int Rewrite::commit()
{
    FILE *out = out_.get();
    int fd = fileno(out);
    if (std::fflush(out) != 0 || std::ferror(out) || fsync(fd) != 0 ||
        fchown(fd, owner_.st_uid, owner_.st_gid) != 0 || fchmod(fd, owner_.st_mode & 07777) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        SLIB_LOG_AT(LOG_ERR, "failed to write %s: %m", temp_path_.c_str());
        discard();
        return -1;
    }
    if (std::fclose(out_.release()) != 0) {
        SLIB_ERR(ERR_WRITE_FAILED);
        SLIB_LOG_AT(LOG_ERR, "failed to close %s: %m", temp_path_.c_str());
        discard();
        return -1;
    }
    if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
        SLIB_ERR(ERR_RENAME_FAILED);
        SLIB_LOG_AT(LOG_ERR, "rename(%s, %s) failed: %m", temp_path_.c_str(), path_.c_str());
        discard();
        return -1;
    }
    temp_path_.clear();
    in_.reset();
    return 0;
}

int create_with(const char *path, std::string_view content)
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once. With a
    // umask of 022 the new file gets 0644.
    mode_t mask = umask(0);
    umask(mask);
    Rewrite rewrite;
    if (rewrite.open_new(path, geteuid(), getegid(), 0666 & ~mask) != 0 || rewrite.write(content) != 0)
        return -1;
    return rewrite.commit();
}

void Rewrite::discard() noexcept
{
    out_.reset();
    in_.reset();
    if (!temp_path_.empty()) {
        unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

} // namespace slib::conf
