#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "bdb_handle.h"

namespace {

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A store of someone else, or a link to a file elsewhere, is not opened: its records would be
// trusted and its file given our mode.
bool foreign(const char *path, const struct stat &st)
{
    if (S_ISLNK(st.st_mode) || st.st_uid != geteuid()) {
        SLIB_LOG_AT(LOG_ERR, "store [%s] is a symbolic link or not owned by us, refused.", path);
        SLIB_ERR(ERR_PERMISSION_DENIED);
        return true;
    }
    return false;
}

int open_error_code(int err)
{
    switch (err) {
    case EINVAL:
        return ERR_STORE_UNUSABLE;
    case EACCES:
        return ERR_PERMISSION_DENIED;
    case ENOSPC:
        return ERR_NO_SPACE;
    case ENOENT:
        return ERR_FILE_NOT_FOUND;
    default:
        return ERR_OPEN_FAILED;
    }
}

// The file that was opened must be the regular file of ours still at path.
bool opened_file_is_ours(const char *path, DB *db)
{
    struct stat at_path {};
    struct stat opened {};
    const int fd = db->fd(db);
    if (lstat(path, &at_path) != 0 || fd < 0 || fstat(fd, &opened) != 0) {
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, stat of store [%s] failed.", errno, path);
        SLIB_ERR(ERR_STAT_FAILED);
        return false;
    }
    if (foreign(path, at_path))
        return false;
    if (!S_ISREG(opened.st_mode) || !same_file(at_path, opened)) {
        SLIB_LOG_AT(LOG_ERR, "store [%s] changed while it was opened, refused.", path);
        SLIB_ERR(ERR_PERMISSION_DENIED);
        return false;
    }
    return true;
}

} // namespace

extern "C" KIVOBDB *KIVOBDbOpenMode(const char *path, int open_flags, int allow_duplicates, mode_t mode)
{
    if (!path || !*path || (mode & ~static_cast<mode_t>(0777)) != 0 || (mode & S_IWOTH) != 0) {
        SLIB_ERR(ERR_BAD_PARAMETER);
        return nullptr;
    }
    struct stat before {};
    if (lstat(path, &before) == 0 && foreign(path, before))
        return nullptr;
    slib::Malloced<KIVOBDB> handle(static_cast<KIVOBDB *>(calloc(1, sizeof(KIVOBDB))));
    if (!handle) {
        SLIB_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    BTREEINFO duplicates{};
    duplicates.flags = R_DUP;
    DB *db = dbopen(path, open_flags, static_cast<int>(mode), DB_BTREE, allow_duplicates == 1 ? &duplicates : nullptr);
    if (!db) {
        const int err = errno;
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, dbopen failed.", err);
        SLIB_ERR(open_error_code(err));
        return nullptr;
    }
    if (!opened_file_is_ours(path, db)) {
        db->close(db);
        return nullptr;
    }
    const int fd = db->fd(db);
    // A program the caller starts does not inherit the store.
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, fcntl failed.", errno);
    // Created files get the mode through the umask; an older store is brought to it too.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || (opened.st_mode & 0777) != mode) {
        if (fchmod(fd, mode) != 0)
            SLIB_LOG_AT(LOG_ERR, "errno=%d/%m, chmod failed.", errno);
    }
    handle->db = db;
    handle->cursor_type = KIVO_BDB_CURSOR_NEXT;
    return handle.release();
}
