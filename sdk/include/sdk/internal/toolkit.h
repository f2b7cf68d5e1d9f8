/* The library's internal toolkit, shared with the programs that link it: owning types for
 * descriptors, streams and heap blocks, a line reader, the guard that keeps C++ exceptions inside the C
 * interface, the visibility of internal helpers, and the one way to run a program.
 * C++ only; not part of the C interface. */
#ifndef SDK_INTERNAL_TOOLKIT_H
#define SDK_INTERNAL_TOOLKIT_H

#ifndef __cplusplus
#error "sdk/internal/toolkit.h is for the library's and the programs' C++ sources"
#endif

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sdk/error.h>

/* Internal helpers shared by several files of one area: not exported from a shared build. */
#define SLIB_HIDDEN __attribute__((visibility("hidden")))

namespace slib {

/* One owned descriptor: closed when it goes out of scope, is reset or is assigned over. */
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    /* Closes the descriptor held (if any) and takes fd. */
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    /* Hands the descriptor over; this holds none afterwards. */
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
struct PipeCloser {
    void operator()(FILE *pipe) const { ::pclose(pipe); }
};
struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
struct FreeDeleter {
    void operator()(void *block) const { std::free(block); }
};

/* A stream from fopen or fdopen. */
using File = std::unique_ptr<FILE, FileCloser>;
/* A stream from popen. */
using Pipe = std::unique_ptr<FILE, PipeCloser>;
using Dir = std::unique_ptr<DIR, DirCloser>;
/* A block from malloc, realloc or a library function documented to return one. */
template <class T> using Malloced = std::unique_ptr<T, FreeDeleter>;

/* The text without the tabs, line feeds, carriage returns and spaces at its ends. */
inline std::string_view trim_blanks(std::string_view text) noexcept
{
    constexpr std::string_view blanks = "\t\n\r ";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/* The text without its blanks at the ends, then without one pair of double quotes around what is
 * left: how the appliance's files trim a key or a value (SLIBStrTrimSpace). */
inline std::string_view trim_blanks_and_quotes(std::string_view text) noexcept
{
    text = trim_blanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

/* Reads whole lines of any length (getline), each with its line feed if it has one; the line
 * stays valid until the next call, and its bytes (NUL-terminated) may be changed in place
 * through buffer(). The buffer is freed with the reader. */
class SLIB_HIDDEN LineReader {
public:
    explicit LineReader(FILE *in) noexcept : in_(in) {}
    ~LineReader() { std::free(buffer_); }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool next(std::string_view &line) noexcept;
    char *buffer() noexcept { return buffer_; }
    /* True when reading stopped for any reason other than end of file. */
    bool failed() const noexcept { return failed_; }
    /* What a reader that went through its file returns: result, or -1 with 0x0A00 set when
     * reading stopped on an error. */
    int finish(int result) const noexcept;

private:
    FILE *in_;
    char *buffer_ = nullptr;
    size_t capacity_ = 0;
    bool failed_ = false;
};

/* Runs body and keeps every exception inside: running out of memory sets 0x0200, any other
 * exception 0x8000, with the given source name and line; on_failure is returned then. */
template <class Result, class Body>
Result no_throw(Result on_failure, const char *source, int line, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        SLIBErrorSet(ERR_OUT_OF_MEMORY, source, line);
    } catch (...) {
        SLIBErrorSet(ERR_SYSTEM, source, line);
    }
    return on_failure;
}

/* How run_program starts a program. By default the child shares the caller's standard
 * streams, environment and working directory. */
struct RunOptions {
    /* Standard input, output and error on /dev/null (a captured stream keeps its pipe). */
    bool quiet = false;
    /* A session of its own, in "/", with an empty environment. */
    bool detached = false;
    /* Exit status of the child when the program cannot be executed. */
    int exec_failure_status = 127;
    /* Called in the child just before the program is executed (async-signal-safe work only). */
    void (*in_child)() = nullptr;
    /* Written to the program's standard input, which is then closed. */
    const std::string *input = nullptr;
    /* Each line of the program's standard output, its newline included when it has one,
     * until it returns false; the rest of the output is then discarded. */
    std::function<bool(std::string_view)> on_output_line;
};

/* What became of a program run by run_program. */
struct RunResult {
    /* The wait status; -1 when the program could not be started or waited for. */
    int status = -1;
    /* The child could not execute the program (its status is then exec_failure_status). */
    bool exec_failed = false;

    bool started() const { return status != -1; }
    /* The program itself ran (and its status is its own). */
    bool executed() const { return started() && !exec_failed; }
    /* Ended by exit (not by a signal). */
    bool exited() const;
    /* Exited with status 0. A program ended by a signal has failed. */
    bool succeeded() const;
    /* The status as a shell reports it: the exit status, 128 + the signal, 127 when the
     * program could not be started. */
    int shell_status() const;
};

/* Runs argv[0] with the argument vector, without a shell, and waits for it. */
RunResult run_program(const std::vector<std::string> &argv, const RunOptions &options = {});
/* The same for a NULL-terminated vector. */
RunResult run_program(const char *const argv[], const RunOptions &options = {});

/* The argument vector as one line, as messages show a command. */
std::string command_text(const std::vector<std::string> &argv);

} // namespace slib

/* slib::no_throw with this source file's name and line. */
#define SLIB_NO_THROW(on_failure, ...) ::slib::no_throw((on_failure), SLIB_SOURCE, __LINE__, __VA_ARGS__)

#endif
