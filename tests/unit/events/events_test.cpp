/*
 * Builds and inspects event logs for the tests. event_text pads a tag so that the record a class 1
 * event makes comes to exactly the requested number of bytes. log_event appends that record
 * through KIVOLogSet, and event_bytes gives the bytes expected for it. bytes_without_times walks a
 * log with KIVOLogEnum, checks each record's time against the test's run and zeroes it so logs
 * compare byte for byte. run_eventlog runs the eventlog tool and collects its output lines.
 */
#include "events_test.h"

#include <sys/wait.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include <sdk/internal/toolkit.h>

#include "emulation.h"

namespace events_test {

namespace {
// Taken once when the program starts; it is the earliest time a record written by these tests may
// carry.
const uint32_t test_started = static_cast<uint32_t>(std::time(nullptr));
}

std::string event_text(const std::string &tag, int length)
{
    // 24 bytes of record header, 11 for the program name and 6 for the user name; for a length of
    // 50 the text is 9 characters, such as "one......". A tag longer than length minus 41 is cut.
    const int fixed = 24 + 11 + 6;
    std::string text = tag;
    text.resize(static_cast<size_t>(length - fixed), '.');
    return text;
}

int log_event(const std::string &tag, int length)
{
    return KIVOLogSet(1, 1, 0x11800E02, event_text(tag, length).c_str(), nullptr, nullptr, nullptr);
}

std::string event_bytes(const std::string &tag, int length)
{
    return record_bytes(1, 0x11800E02, kUser, {event_text(tag, length), "", "", ""});
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string bytes_without_times(const std::string &path, const std::vector<uint32_t> &dead)
{
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    std::string bytes = read_file(path);
    std::vector<uint32_t> offsets;
    KIVOLogEnum(
        path.c_str(),
        [](const KIVOLOGRECORD *r, void *context) {
            static_cast<std::vector<uint32_t> *>(context)->push_back(r->offset);
            return 0;
        },
        &offsets);
    // Records that were overwritten are no longer reported by the enumerator, but their time
    // fields still lie in the bytes.
    offsets.insert(offsets.end(), dead.begin(), dead.end());
    for (uint32_t at : offsets) {
        uint32_t t = 0;
        // The time is four little-endian bytes starting at offset 4 of a record, after its length
        // and severity.
        for (int i = 3; i >= 0; --i)
            t = t << 8 | static_cast<unsigned char>(bytes[at + 4 + static_cast<uint32_t>(i)]);
        EXPECT_TRUE(t >= test_started && t <= now) << "record at " << at << " time " << t;
        // record_bytes writes a zero time, so zeroing makes expected and actual bytes equal.
        bytes.replace(at + 4, 4, le32(0));
    }
    return bytes;
}

LogTexts log_texts(const std::string &path)
{
    LogTexts out;
    out.result = KIVOLogEnum(
        path.c_str(),
        [](const KIVOLOGRECORD *r, void *context) {
            // Built from the given length rather than up to a terminator.
            static_cast<LogTexts *>(context)->texts.emplace_back(r->text[0].text, r->text[0].length);
            return 0;
        },
        &out);
    return out;
}

std::string conf_with_limit(int limit)
{
    return "syslogfile\t=\t\"/var/log/kivosys.log\"\nsyslogfilesize_MAX\t=\t\"" + std::to_string(limit) + "\"\n";
}

ToolOutput run_eventlog(const std::string &host_path)
{
    ToolOutput out;
    slib::RunOptions options;
    options.quiet = true;
    options.on_output_line = [&](std::string_view line) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        out.lines.push_back(text);
        return true;
    };
    slib::RunResult result = slib::run_program(storalis::test::build_program({EVENTLOG_PATH, host_path}), options);
    // -1 when the tool did not exit normally, for example when a signal ended it.
    out.status = result.exited() ? result.shell_status() : -1;
    return out;
}

} // namespace events_test
