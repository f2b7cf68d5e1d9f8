/*
 * Produces a mail's subject and body from the template file of a language. The section named by
 * tag is copied, with trimmed lines, into a private working file under /tmp. fill_placeholders
 * then substitutes the placeholders in that file. The whole file is read back and split at its
 * first "Subject:" line into a subject and a body, each cut to the caller's buffer size.
 * WorkingFile's destructor removes the file on every return path.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mail_internal.h"

namespace {
constexpr const char kLogName[] = "KIVOMailReadByTagAndConvert";
}

namespace {

using slib::File;

/* The working file goes when the call ends, whatever the outcome. */
struct WorkingFile {
    // There is one name per process, taken from its process id.
    std::string path = "/tmp/tempmail." + std::to_string(getpid());
    ~WorkingFile() { unlink(path.c_str()); }
};

/* Created afresh and for us alone: a name in /tmp that someone else made (a link, say) is not
 * written through. */
File create_working(const std::string &path)
{
    // A leftover of that name is removed first, because O_EXCL would otherwise refuse to create
    // it.
    unlink(path.c_str());
    slib::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return nullptr;
    // When fdopen succeeds, the FILE owns the descriptor, so fd lets go of it; when it fails, fd
    // still closes the descriptor.
    File file(fdopen(fd.get(), "w"));
    if (file)
        fd.release();
    return file;
}

/* Whether line opens the section of tag: "[" then the tag up to the line's last "]". */
bool opens_section(const char *line, const char *tag)
{
    // Example: with tag "disk", "[disk]" matches, and so does "[disk] note", because text after
    // the last "]" is ignored.
    const char *last = std::strrchr(line, ']');
    return line[0] == '[' && last != nullptr &&
           std::string_view(line + 1, static_cast<size_t>(last - line - 1)) == tag;
}

/* Copies the message of tag, lines trimmed; 1 found, 0 not found, -1 write failure. */
int copy_message(FILE *in, FILE *out, const char *tag)
{
    slib::LineReader reader(in);
    std::string_view line;
    bool inside = false;
    while (reader.next(line)) {
        char *raw = reader.buffer();
        // Before the section, only the header test runs; the matching header line sets inside and
        // is not itself copied.
        if (!inside) {
            KIVOMailTrimTail(raw);
            inside = opens_section(raw, tag);
            continue;
        }
        KIVOMailTrimTail(raw);
        // The section ends at a line that starts with "[" and is longer than two characters, so a
        // bare "[]" line is copied as text.
        if (std::strlen(raw) > 2 && raw[0] == '[')
            break;
        if (std::fprintf(out, "%s\n", raw) < 0) {
            SLIB_ERR(ERR_WRITE_FAILED);
            MAIL_LOG("Failed to write [%s] to file. (%s)", raw, std::strerror(errno));
            return -1;
        }
    }
    // A header on the last line still counts as found and gives an empty message.
    return inside ? 1 : 0;
}

/* The message of tag into the working file; 0 or -1. */
int extract(const char *template_path, const char *work_path, const char *tag)
{
    File in(std::fopen(template_path, "r"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        MAIL_LOG("Failed to open %s. (%s)", template_path, std::strerror(errno));
        return -1;
    }
    File out = create_working(work_path);
    if (!out) {
        SLIB_ERR(ERR_OPEN_FAILED);
        MAIL_LOG("Failed to open %s. (%s)", work_path, std::strerror(errno));
        return -1;
    }
    const int copied = copy_message(in.get(), out.get(), tag);
    // out is released before fclose so its deleter does not close the stream again; a failed close
    // counts as a write failure.
    if (copied < 0 || std::fclose(out.release()) != 0)
        return -1;
    if (copied == 0) {
        KIVOMailSMTPErrorCallBack("Failed to found mail tag");
        MAIL_LOG("Failed to read mail tag [%s].", tag);
        // Set last: writing the event may leave codes of its own.
        SLIB_ERR(ERR_NOT_FOUND);
        return -1;
    }
    return 0;
}

/* The whole working file; false (logged) when it cannot be read. */
bool read_whole(const char *path, std::string &text)
{
    slib::Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        SLIB_ERR(ERR_OPEN_FAILED);
        MAIL_LOG("Failed to open %s. (%s)", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        SLIB_ERR(ERR_STAT_FAILED);
        MAIL_LOG("Failed to stat file. (%s)", std::strerror(errno));
        return false;
    }
    // The buffer is sized from fstat and filled by a single read; a short read fails instead of
    // being retried.
    text.assign(static_cast<size_t>(st.st_size), '\0');
    const ssize_t got = read(fd.get(), text.data(), text.size());
    if (got != st.st_size) {
        SLIB_ERR(ERR_READ_FAILED);
        KIVOMailSMTPErrorCallBack("Yee....Read mail failed. Size was not match.");
        MAIL_LOG("read file failed. (%d) != (%lld)", static_cast<int>(got), static_cast<long long>(st.st_size));
        return false;
    }
    return true;
}

void copy_cut(char *out, int size, const std::string &text)
{
    std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

/* Subject (after "Subject:" to the line end) and the rest as body; false (logged) without one. */
bool split(const std::string &text, char *subject, int subjectSize, char *body, int bodySize)
{
    // The subject line is the one at offset 0 or the first one after a line end; at is then moved
    // past that "\n" onto the "S".
    size_t at = text.rfind("Subject:", 0) == 0 ? 0 : text.find("\nSubject:");
    if (at != std::string::npos && at != 0)
        ++at;
    // The text is malformed when it has no Subject: line or no line end after it.
    const size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end == std::string::npos) {
        SLIB_ERR(ERR_MALFORMED);
        MAIL_LOG("Bad email format.\n%s", text.c_str());
        return false;
    }
    // Leading blanks are skipped; e.g. "Subject:  Disk full\n" gives the subject "Disk full".
    const size_t start = text.find_first_not_of(" \t", at + std::strlen("Subject:"));
    copy_cut(subject, subjectSize, text.substr(std::min(start, end), end - std::min(start, end)));
    // The body is the text before the subject line plus everything after it, minus the blanks and
    // line ends that directly follow the subject line.
    size_t rest = text.find_first_not_of(" \r\n", end);
    copy_cut(body, bodySize, text.substr(0, at) + (rest == std::string::npos ? "" : text.substr(rest)));
    return true;
}

int read_converted(const char *lang, const char *tag, char *subject, int subjectSize, char *body, int bodySize,
                   const SLIBSTRHASH *placeholders)
{
    char template_path[128];
    // The path is the template directory, then the language, then "/mails", cut at 127 characters.
    std::snprintf(template_path, sizeof(template_path), "%s%s/mails", KIVO_MAIL_TEMPLATE_DIR, lang);
    WorkingFile work;
    if (extract(template_path, work.path.c_str(), tag) < 0)
        return -1;
    if (slib::mail::fill_placeholders(work.path.c_str(), placeholders) < 0) {
        KIVOMailSMTPErrorCallBack("Failed to convert mail content.");
        MAIL_LOG("Failed to convert mail.");
        return -1;
    }
    std::string text;
    if (!read_whole(work.path.c_str(), text) || !split(text, subject, subjectSize, body, bodySize)) {
        MAIL_LOG("Failed to get subject and content from temp file.");
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int KIVOMailReadByTagAndConvert(const char *lang, const char *tag, char *subject, int subjectSize,
                                           char *body, int bodySize, const SLIBSTRHASH *placeholders)
{
    if (lang == nullptr || tag == nullptr) {
        MAIL_LOG("bad parameter.");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    if (subject == nullptr || body == nullptr || subjectSize < 1 || bodySize < 1) {
        MAIL_LOG("Bad parameter.");
        SLIB_ERR(ERR_BAD_PARAMETER);
        return -1;
    }
    // read_converted runs under SLIB_NO_THROW, with -1 as the result when it does not complete.
    return SLIB_NO_THROW(-1, [&] {
        return read_converted(lang, tag, subject, subjectSize, body, bodySize, placeholders);
    });
}
