#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sdk/internal/toolkit.h>

#include "run/run.h"

namespace {

constexpr const char *kCrontab = "/etc/crontab";

enum class FilterResult { Done, ReadFailed, ReplaceFailed };

struct Regex {
    regex_t re {};
    bool ok = false;
    explicit Regex(const char *pattern) : ok(regcomp(&re, pattern, REG_NOSUB) == 0) {}
    ~Regex()
    {
        if (ok) {
            regfree(&re);
        }
    }
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;
    bool Matches(const char *line) const { return regexec(&re, line, 0, nullptr, 0) == 0; }
};

// Copies the lines that do not match into out; false on a read or write error.
bool CopyUnmatched(FILE *in, FILE *out, const Regex &pattern)
{
    slib::LineReader reader(in);
    std::string_view line;
    while (reader.next(line)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (pattern.Matches(text.c_str())) {
            continue;
        }
        if (fwrite(line.data(), 1, line.size(), out) != line.size()) {
            return false;
        }
    }
    return !reader.failed();
}

// Drops the lines matching pattern (a basic regular expression, as grep -v
// takes it) and replaces the crontab durably, keeping its owner and mode.
FilterResult FilterCrontab(const char *patternText)
{
    const Regex pattern(patternText);
    slib::File in(fopen(kCrontab, "r"));
    if (!in) {
        // No crontab: nothing to clean.
        return errno == ENOENT ? FilterResult::Done : FilterResult::ReadFailed;
    }
    struct stat st {};
    if (!pattern.ok || fstat(fileno(in.get()), &st) != 0) {
        return FilterResult::ReadFailed;
    }
    std::string tempPath = std::string(kCrontab) + ".XXXXXX";
    slib::Fd tempFd(mkstemp(tempPath.data()));
    if (!tempFd.valid()) {
        return FilterResult::ReadFailed;
    }
    slib::File out(fdopen(tempFd.get(), "w"));
    if (!out) {
        unlink(tempPath.c_str());
        return FilterResult::ReadFailed;
    }
    tempFd.release();
    if (!CopyUnmatched(in.get(), out.get(), pattern)) {
        unlink(tempPath.c_str());
        return FilterResult::ReadFailed;
    }
    const bool durable = fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0 &&
                         fchown(fileno(out.get()), st.st_uid, st.st_gid) == 0 &&
                         fchmod(fileno(out.get()), st.st_mode & 07777) == 0;
    const bool closed = fclose(out.release()) == 0;
    if (!durable || !closed || rename(tempPath.c_str(), kCrontab) != 0) {
        unlink(tempPath.c_str());
        return FilterResult::ReplaceFailed;
    }
    return FilterResult::Done;
}

}  // namespace

// Filtered in place rather than through a fixed file under /tmp, so no other
// user can put a link there and the crontab keeps its owner and mode.
extern "C" void UPDTCleanCrontab(void)
{
    // Running out of memory while filtering counts as a failed read.
    const auto filter = [](const char *pattern) {
        return SLIB_NO_THROW(FilterResult::ReadFailed, [&] { return FilterCrontab(pattern); });
    };
    if (filter("vacuumdb") != FilterResult::Done) {
        UPDT_LOG_SRC(LOG_ERR, "Failed to remove vacuumdb from crontab.");
    }
    switch (filter("/bin/rm -f /var/log/\\*.html")) {
    case FilterResult::ReadFailed:
        UPDT_LOG_SRC(LOG_ERR, "Failed to remove \"rm -f /var/log/\\*.html\" from crontab.");
        break;
    case FilterResult::ReplaceFailed:
        UPDT_LOG_SRC(LOG_ERR, "Failed to remove \"rm -f /var/log/*.html\" from crontab.");
        break;
    case FilterResult::Done:
        break;
    }
}
