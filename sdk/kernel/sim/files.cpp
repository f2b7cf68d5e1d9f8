// Whole-file reads and the two kinds of rewrite the simulator makes: device
// files in place (they stand for devices, whose open descriptors must stay
// valid) and its own state file through a temporary file and a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sim.h"

namespace ksim {
namespace {

// Writes at offsets counted from 0 with pwrite, so the bytes land at the start of the file
// whatever the descriptor's position. EINTR retries; a zero-byte write counts as failure, so the
// loop cannot spin.
bool write_all(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// For example, "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An empty or absolute path comes back as is; "x" under "/etc" becomes "/etc/x".
std::string resolve(const std::string &base_dir, const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    return base_dir + "/" + path;
}

// *out is replaced only after the whole file is read. On failure it keeps its old contents, and
// errno comes from open or read.
bool read_file(const std::string &path, std::string *out)
{
    slib::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    *out = std::move(data);
    return true;
}

// Opens without O_TRUNC so the file keeps its inode. It writes from offset 0, then truncates to
// the new length so a shorter rewrite drops the old tail, then syncs.
bool write_in_place(const std::string &path, std::string_view bytes)
{
    slib::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid())
        return false;
    return write_all(fd.get(), bytes) && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(fd.get()) == 0;
}

// Writes and syncs a sibling temporary file. If path already exists, its mode and owner are copied
// over, and an EPERM from fchown is tolerated. The temporary is then renamed over path; on any
// failure it is unlinked and errno is kept.
bool write_durably(const std::string &path, std::string_view bytes)
{
    std::string temp = path + ".XXXXXX";
    slib::Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    struct stat old {};
    bool ok = write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    if (ok && ::stat(path.c_str(), &old) == 0)
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0 &&
             (::fchown(fd.get(), old.st_uid, old.st_gid) == 0 || errno == EPERM);
    if (ok)
        ok = ::close(fd.release()) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

}  // namespace ksim
