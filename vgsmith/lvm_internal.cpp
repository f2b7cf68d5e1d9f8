#include "lvm_internal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char **environ;

namespace vgsmith {
namespace {

struct FileActions {
    posix_spawn_file_actions_t actions;
    bool ready = false;
    FileActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~FileActions()
    {
        if (ready)
            posix_spawn_file_actions_destroy(&actions);
    }
    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;
};

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

struct ChildReaper {
    pid_t pid = -1;
    ChildReaper() = default;
    ~ChildReaper();
    ChildReaper(const ChildReaper &) = delete;
    ChildReaper &operator=(const ChildReaper &) = delete;
};

struct LineBuffer {
    char *text = nullptr;
    size_t capacity = 0;
    LineBuffer() = default;
    ~LineBuffer() { free(text); }
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;
};

struct FileCloser {
    void operator()(FILE *fp) const { fclose(fp); }
};

std::vector<char *> CArgv(const Argv &argv)
{
    std::vector<char *> out;
    out.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        out.push_back(const_cast<char *>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

bool NullStream(FileActions &fa, int target, int flags)
{
    return posix_spawn_file_actions_addopen(&fa.actions, target, "/dev/null", flags, 0) == 0;
}

// Spawns argv with stdin and stderr on /dev/null and stdout on out_fd (or
// /dev/null when out_fd is -1). 0 with the child's pid, or -1.
int Spawn(const Argv &argv, int out_fd, int close_fd, pid_t *pid)
{
    if (argv.empty())
        return -1;
    FileActions fa;
    if (!fa.ready)
        return -1;
    bool ok = NullStream(fa, STDIN_FILENO, O_RDONLY) && NullStream(fa, STDERR_FILENO, O_WRONLY);
    if (out_fd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&fa.actions, out_fd, STDOUT_FILENO) == 0;
    else
        ok = ok && NullStream(fa, STDOUT_FILENO, O_WRONLY);
    if (close_fd >= 0)
        ok = ok && posix_spawn_file_actions_addclose(&fa.actions, close_fd) == 0;
    if (!ok)
        return -1;
    std::vector<char *> args = CArgv(argv);
    int err = posix_spawn(pid, args[0], &fa.actions, nullptr, args.data(), environ);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

int WaitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

ChildReaper::~ChildReaper()
{
    if (pid > 0)
        WaitChild(pid);
}

int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 127;
}

} // namespace

int RunCommand(const Argv &argv, int *raw_status)
{
    if (raw_status)
        *raw_status = -1;
    pid_t pid = 0;
    if (Spawn(argv, -1, -1, &pid) < 0)
        return 127;
    int status = WaitChild(pid);
    if (raw_status)
        *raw_status = status;
    return status < 0 ? 127 : ExitCode(status);
}

int ReadCommandLines(const Argv &argv, const std::function<bool(std::string_view)> &on_line)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0)
        return -1;
    Fd read_end(fds[0]);
    ChildReaper child;
    {
        Fd write_end(fds[1]);
        if (Spawn(argv, write_end.fd, read_end.fd, &child.pid) < 0)
            return -1;
    }
    // Destroyed before the reaper: our end closes first, so a child still
    // writing ends with SIGPIPE instead of blocking.
    std::unique_ptr<FILE, FileCloser> fp(fdopen(read_end.fd, "r"));
    if (!fp)
        return 0;
    read_end.release();
    LineBuffer line;
    ssize_t length = 0;
    while ((length = getline(&line.text, &line.capacity, fp.get())) > 0) {
        if (!on_line(std::string_view(line.text, static_cast<size_t>(length))))
            break;
    }
    return 0;
}

std::string CommandText(const Argv &argv)
{
    std::string text;
    for (const std::string &arg : argv) {
        if (!text.empty())
            text += ' ';
        text += arg;
    }
    return text;
}

bool IsToolOperand(const char *path)
{
    return path && path[0] == '/' && std::strlen(path) < LVM_PATH_MAX;
}

void CopyField(char *field, std::size_t size, std::string_view text)
{
    if (size == 0)
        return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n > 0)
        std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool HasPrefix(const char *text, std::string_view prefix)
{
    return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool MatchNumbered(const char *text, std::string_view prefix, std::string_view tail, int *number)
{
    if (!text || !HasPrefix(text, prefix))
        return false;
    std::string_view rest(text + prefix.size());
    std::size_t digits = 0;
    long long value = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        value = value * 10 + (rest[digits] - '0');
        if (value > 0x7fffffff)
            return false;
        ++digits;
    }
    if (digits == 0 || rest.substr(digits, tail.size()) != tail)
        return false;
    *number = static_cast<int>(value);
    return true;
}

bool IsVgPath(const char *path)
{
    if (!HasPrefix(path, "/dev/vg") || std::strlen(path) >= LVM_PATH_MAX)
        return false;
    return std::strchr(path + 5, '/') == nullptr;
}

int StripeWidthKiB(int raid_type, int raid_disks, std::uint64_t chunk_bytes)
{
    int adjust = 0;
    switch (raid_type) {
    case 2: // RAID 1
    case 5: // linear
        return 0;
    case 1: adjust = 0; break;  // RAID 0
    case 3: adjust = -1; break; // RAID 5
    case 4: adjust = -2; break; // RAID 6
    default: return -1;
    }
    long long data_disks = static_cast<long long>(raid_disks) + adjust;
    if (data_disks <= 0)
        return 0;
    std::uint64_t bytes = chunk_bytes * static_cast<std::uint64_t>(data_disks);
    std::uint64_t kib = (bytes >> 10) & 0xffffffffu;
    // The width feeds a signed result: clamp what no array can have.
    return kib > 0x7fffffffu ? 0x7fffffff : static_cast<int>(kib);
}

std::string MetadataSizeOption(int stripe_kib)
{
    if (stripe_kib <= 64)
        return {};
    return "--metadatasize " + std::to_string(stripe_kib - 64) + "K";
}

bool ParseVgLine(std::string_view line, std::string &name, std::string &uuid)
{
    line = line.substr(0, line.find('\n'));
    if (line.size() <= 2)
        return false;
    line.remove_prefix(2);
    std::size_t bar = line.find('|');
    std::string_view vg = line.substr(0, bar);
    if (vg.empty())
        return false;
    name = "/dev/";
    name += vg;
    uuid = bar == std::string_view::npos ? std::string() : std::string(line.substr(bar + 1));
    return true;
}

std::string ParsePvPathLine(std::string_view line)
{
    line = line.substr(0, line.find('\n'));
    if (line.size() <= 2)
        return {};
    line.remove_prefix(2);
    std::size_t end = line.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string() : std::string(line.substr(0, end + 1));
}

} // namespace vgsmith
