// The durable replacement of a file, shared by every area that rewrites one: the new content goes
// to a temporary file in the same directory, which is flushed, synced, given the owner and mode of
// the file it replaces and renamed over it. Until the rename the target is untouched, and a
// rewrite that is abandoned or fails leaves no temporary file behind.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include <sdk/internal/toolkit.h>

namespace slib {

class SLIB_HIDDEN Rewrite {
public:
    Rewrite() = default;
    ~Rewrite() { discard(); }
    Rewrite(const Rewrite &) = delete;
    Rewrite &operator=(const Rewrite &) = delete;

    /* Opens the target for reading (0x0900; a directory too), takes its owner
     * and mode (0x2700) and creates the temporary file "<path>.XXXXXX" (0x0900),
     * or temp_path when given: a fixed name that other tools know, replaced if
     * a crashed run left it (a symbolic link there is refused). */
    int open(const char *path, const char *temp_path = nullptr);
    /* errno of the failed open of the target (ENOENT: it does not exist). */
    int open_errno() const noexcept { return open_errno_; }
    /* For a target that does not exist yet: the new file gets owner and mode. */
    int open_new(const char *path, uid_t uid, gid_t gid, mode_t mode, const char *temp_path = nullptr);

    FILE *in() const noexcept { return in_.get(); }
    FILE *out() const noexcept { return out_.get(); }
    const std::string &temp_path() const noexcept { return temp_path_; }
    int write(std::string_view bytes);
    /* Flushes, syncs, sets owner and mode and closes the temporary file
     * (0x0B00). The target is untouched. */
    int sync();
    /* Renames the synced temporary file over the target (0x2800). */
    int install();
    int commit() { return sync() != 0 ? -1 : install(); }
    void discard() noexcept;
    /* Whether the last failed write, flush or sync ran out of space. */
    bool disk_full() const noexcept { return disk_full_; }

private:
    void note_write_failure() noexcept;
    int create_temp(const char *path, const char *temp_path);

    File in_;
    File out_;
    std::string path_;
    std::string temp_path_;
    struct stat owner_ {};
    int open_errno_ = 0;
    bool disk_full_ = false;
};

/* Opens path for reading when it is not a directory; its status in st. */
SLIB_HIDDEN int open_regular(const char *path, File &in, struct stat &st);

} // namespace slib
