// Line files against a model of their lines: the line found is the first (or last) line that is
// no comment and holds the pattern (at its start, at its end), a line set or added lands exactly
// there and every other line stays byte for byte; a text holding a line feed is refused.
#include <string.h>

#include <string>
#include <vector>

#include <sdk/conf.h>

#include "conf_model.h"
#include "fuzz_support.h"

namespace {

using Lines = std::vector<std::string>;  // each with its line feed, the last one perhaps without

std::string joined(const Lines &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += line;
    return text;
}

bool matches(const std::string &line, const std::string &pattern, int flags)
{
    const std::string text = line.substr(0, line.find('\0'));
    if (!text.empty() && (text[0] == '#' || text[0] == ';'))
        return false;
    if (flags & SLIB_LINE_PREFIX)
        return text.starts_with(pattern);
    if (flags & SLIB_LINE_SUFFIX)
        return text.substr(0, text.find('\n')).ends_with(pattern);
    return text.find(pattern) != std::string::npos;
}

long matching_line(const Lines &lines, const std::string &pattern, int flags)
{
    long found = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (matches(lines[i], pattern, flags)) {
            found = static_cast<long>(i);
            if (!(flags & SLIB_LINE_LAST))
                break;
        }
    }
    return found;
}

void check_get(const std::string &path, const Lines &lines, const std::string &pattern, int flags)
{
    const long at = matching_line(lines, pattern, flags);
    std::string expected = at < 0 ? "" : lines[at];
    if (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    std::vector<char> buf(expected.size() + 1);
    const int result = SLIBFileGetLine(path.c_str(), pattern.c_str(), buf.data(), static_cast<int>(buf.size()), flags);
    if (at < 0) {
        FUZZ_CHECK(result == 0);
        return;
    }
    FUZZ_CHECK(result == static_cast<int>(buf.size()));
    FUZZ_CHECK(memcmp(buf.data(), expected.data(), expected.size()) == 0);
    if (!expected.empty())
        FUZZ_CHECK(SLIBFileGetLine(path.c_str(), pattern.c_str(), buf.data(), static_cast<int>(expected.size()), flags) == -1);
}

// Inserting the entry at position: a last line without its line feed gets one first.
void insert_line(Lines &lines, size_t position, const std::string &entry)
{
    if (position == lines.size() && !lines.empty() && lines.back().back() != '\n')
        lines.back() += '\n';
    lines.insert(lines.begin() + static_cast<long>(position), entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const uint8_t op = in.byte();
    const int flags = (op & (SLIB_LINE_LAST | SLIB_LINE_PREFIX | SLIB_LINE_SUFFIX)) | (op & 0x80 ? SLIB_LINE_AFTER : 0);
    const std::string pattern = in.text('\n');
    const std::string text = in.text('\n');
    const std::string content(in.rest());
    const std::string path = dir.put("lines", content);
    Lines lines = storalis::fuzz::lines_of(content);

    check_get(path, lines, pattern, flags);
    char buf[64];
    SLIBFileGetLine(path.c_str(), pattern.c_str(), buf, sizeof buf, flags | SLIB_LINE_NOCASE);

    // A text with a carriage return or line feed would become several lines: refused, file untouched.
    const std::string broken = text + (op & 0x40 ? "\r" : "\n") + "injected";
    FUZZ_CHECK(SLIBFileSetLine(path.c_str(), pattern.c_str(), broken.c_str(), flags) == -1);
    FUZZ_CHECK(SLIBFileAddLine(path.c_str(), pattern.c_str(), broken.c_str(), flags) == -1);
    FUZZ_CHECK(dir.get("lines") == content);
    if (text.find('\r') != std::string::npos)
        return 0;

    const std::string entry = text + "\n";
    const long at = matching_line(lines, pattern, flags);
    if (op & 0x20) {
        const int result = SLIBFileSetLine(path.c_str(), pattern.c_str(), text.c_str(), flags);
        FUZZ_CHECK(result == (at < 0 ? 0 : 1));
        if (at >= 0)
            lines[at] = entry;
    } else if (op & 0x10) {
        FUZZ_CHECK(SLIBFileAddLine(path.c_str(), nullptr, text.c_str(), flags) == 1);
        insert_line(lines, flags & SLIB_LINE_AFTER ? lines.size() : 0, entry);
    } else {
        const int result = SLIBFileAddLine(path.c_str(), pattern.c_str(), text.c_str(), flags);
        FUZZ_CHECK(result == (at < 0 ? 0 : 1));
        if (at >= 0)
            insert_line(lines, static_cast<size_t>(at) + (flags & SLIB_LINE_AFTER ? 1 : 0), entry);
    }
    FUZZ_CHECK(dir.get("lines") == joined(lines));
    return 0;
}
