/*
 * Implements the temporary-file rewrite. open or open_new records the target with its owner and
 * mode, and create_temp opens an output file beside it or at a fixed name. write appends to that
 * file, sync flushes, fsyncs and applies the recorded owner and mode, and install renames the file
 * over the target. Failures after the temporary file exists call discard, which unlinks it.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <sdk/error.h>
#include <sdk/internal/rewrite.h>

#include "conf_internal.h"

namespace slib {

int open_regular(const char *path, File &in, struct stat &st)
{
    in.reset(std::fopen(path, "re"));
    if (!in) {
        // errno is saved around SLIB_ERR so that callers such as Rewrite::open can still tell
        // ENOENT from other failures.
        int saved = errno;
        SLIB_ERR(ERR_OPEN_FAILED);
        errno = saved;
        return -1;
    }
    if (fstat(fileno(in.get()), &st) != 0) {
        SLIB_ERR(ERR_STAT_FAILED);
        in.reset();
        errno = EIO;
        return -1;
    }
    // fopen can succeed on a directory, so a directory is refused here with EISDIR.
    if (S_ISDIR(st.st_mode)) {
        SLIB_ERR(ERR_OPEN_FAILED);
        in.reset();
        errno = EISDIR;
        return -1;
    }
    return 0;
}

int Rewrite::open(const char *path, const char *temp_path)
{
    open_errno_ = 0;
    if (open_regular(path, in_, owner_) != 0) {
        open_errno_ = errno;
        return -1;
    }
    return create_temp(path, temp_path);
}

int Rewrite::open_new(const char *path, uid_t uid, gid_t gid, mode_t mode, const char *temp_path)
{
    owner_ = {};
    owner_.st_uid = uid;
    owner_.st_gid = gid;
    owner_.st_mode = mode;
    return create_temp(path, temp_path);
}

namespace {

// A fixed temporary name: a leftover regular file is reused, but only after it is private again.
int open_fixed_temp(const char *name)
{
    // O_NOFOLLOW refuses a symlink at the fixed name, and O_TRUNC drops any leftover content.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, 0600) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

int Rewrite::create_temp(const char *path, const char *temp_path)
{
    path_ = path;
    // Without a fixed name, mkostemp fills in the six X's to make a unique name next to the
    // target, so the later rename stays within one directory.
    std::string name = temp_path != nullptr ? std::string(temp_path) : path_ + ".XXXXXX";
    int fd = temp_path != nullptr ? open_fixed_temp(name.c_str()) : mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        SLIB_ERR(ERR_OPEN_FAILED);
        SLIB_LOG_AT(LOG_ERR, "cannot create %s: %m", name.c_str());
        return -1;
    }
    // The name is recorded before fdopen so that discard can unlink the file if fdopen fails.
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
    if (!slib::conf::write_all(out_.get(), bytes)) {
        note_write_failure();
        SLIB_LOG_AT(LOG_ERR, "failed to write %s: %m", temp_path_.c_str());
        return -1;
    }
    return 0;
}

int Rewrite::sync()
{
    FILE *out = out_.get();
    if (out == nullptr) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    int fd = fileno(out);
    if (std::fflush(out) != 0 || std::ferror(out) || fsync(fd) != 0 ||
        fchown(fd, owner_.st_uid, owner_.st_gid) != 0 || fchmod(fd, owner_.st_mode & 07777) != 0) {
        note_write_failure();
        SLIB_LOG_AT(LOG_ERR, "failed to write %s: %m", temp_path_.c_str());
        discard();
        return -1;
    }
    if (std::fclose(out_.release()) != 0) {
        note_write_failure();
        SLIB_LOG_AT(LOG_ERR, "failed to close %s: %m", temp_path_.c_str());
        discard();
        return -1;
    }
    return 0;
}

int Rewrite::install()
{
    if (temp_path_.empty() || out_) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
        SLIB_ERR(ERR_RENAME_FAILED);
        SLIB_LOG_AT(LOG_ERR, "rename(%s, %s) failed: %m", temp_path_.c_str(), path_.c_str());
        discard();
        return -1;
    }
    // Clearing the name stops a later discard from unlinking the installed file.
    temp_path_.clear();
    in_.reset();
    return 0;
}

void Rewrite::note_write_failure() noexcept
{
    disk_full_ = errno == ENOSPC;
    SLIB_ERR(ERR_WRITE_FAILED);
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

} // namespace slib

namespace slib::conf {

int create_with(const char *path, std::string_view content)
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once. The new
    // file gets 0666 minus the mask, as a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    Rewrite rewrite;
    if (rewrite.open_new(path, geteuid(), getegid(), 0666 & ~mask) != 0 || rewrite.write(content) != 0)
        return -1;
    return rewrite.commit();
}

} // namespace slib::conf
