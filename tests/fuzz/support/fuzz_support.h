// Small helpers the fuzz harnesses share: a failed property check that libFuzzer and the replay
// both report as a crash, a reader that splits one input into parts, and a private file on tmpfs
// for parsers that read a path.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <sdk/internal/toolkit.h>

// Ends the run as a finding: the message names the broken property.
#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);         \
            abort();                                                                            \
        }                                                                                       \
    } while (0)

namespace storalis::fuzz {

// Takes an input apart from its front: small numbers, and texts ending at a chosen separator.
class Input {
public:
    Input(const uint8_t *data, size_t size) : text_(reinterpret_cast<const char *>(data), size) {}

    bool empty() const { return text_.empty(); }
    std::string_view rest() const { return text_; }

    // One byte (0 when the input is used up).
    uint8_t byte()
    {
        if (text_.empty())
            return 0;
        uint8_t b = static_cast<uint8_t>(text_.front());
        text_.remove_prefix(1);
        return b;
    }

    // A text up to the next separator (dropped) or to the end; never holds a NUL.
    std::string text(char separator = '\n')
    {
        size_t end = text_.find(separator);
        std::string_view part = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        std::string out(part);
        out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
        return out;
    }

    // Everything left, without NULs.
    std::string all()
    {
        std::string out = text('\0');
        while (!text_.empty())
            out += text('\0');
        return out;
    }

private:
    std::string_view text_;
};

// Writes text as the whole file at path (replacing it), making its folders; aborts when it cannot.
inline void put_file(const std::string &path, std::string_view text, mode_t mode = 0644)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    slib::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid())
        abort();
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n <= 0)
            abort();
        done += static_cast<size_t>(n);
    }
}

// The whole file at path ("" when it is missing).
inline std::string get_file(const std::string &path)
{
    std::string out;
    slib::File f(fopen(path.c_str(), "rbe"));
    if (!f)
        return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f.get())) > 0;)
        out.append(buf, n);
    return out;
}

// A private folder on tmpfs, removed with what it holds when the object goes.
class ScratchDir {
public:
    ScratchDir()
    {
        remove_abandoned();
        std::string name = "/dev/shm/storalis-fuzz." + std::to_string(getpid()) + ".XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            abort();
        path_ = name;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string file(std::string_view name) const { return (path_ / name).string(); }

    // Writes text as the whole file name (replacing it) and returns its path.
    std::string put(std::string_view name, std::string_view text) const
    {
        std::string path = file(name);
        put_file(path, text, 0600);
        return path;
    }

    // The whole file ("" when it is missing).
    std::string get(std::string_view name) const { return get_file(file(name)); }

private:
    // A harness that crashed (a finding) left its folder: removed once its process is gone.
    static void remove_abandoned()
    {
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            const std::string name = entry.path().filename().string();
            const std::string prefix = "storalis-fuzz.";
            if (name.rfind(prefix, 0) != 0)
                continue;
            const pid_t pid = static_cast<pid_t>(atoi(name.c_str() + prefix.size()));
            if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ignored);
        }
    }

    std::filesystem::path path_;
};

}  // namespace storalis::fuzz
