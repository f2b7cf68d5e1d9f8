// The circular event logs: any file at a log's path is read, shrunk and appended to.
// Input: two bytes of the size to shrink to, severity, four bytes of the event code, four texts
// each ended by a NUL, then the log file's bytes.
// Properties: a shrunk log holds the newest records of the old one, in order, within the size
// asked; an appended event reads back as the log's newest record, after the records it had.
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <sdk/eventlog.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

// The system event log, where class 1 goes when /etc/kivolog.conf does not say otherwise.
constexpr const char *kLog = "/var/log/kivosys.log";
constexpr int kClass = 1;

struct Event {
    unsigned severity = 0;
    unsigned code = 0;
    std::string text[4];
    bool operator==(const Event &) const = default;
};

struct Read {
    int result = -1;
    std::vector<Event> events;
};

int collect(const KIVOLOGRECORD *record, void *context)
{
    Event event;
    event.severity = record->severity;
    event.code = record->eventCode;
    for (int i = 0; i < 4; ++i)
        event.text[i].assign(record->text[i].text, record->text[i].length);
    static_cast<Read *>(context)->events.push_back(event);
    return 0;
}

Read read_log()
{
    Read read;
    read.result = KIVOLogEnum(kLog, collect, &read);
    return read;
}

// Whether tail lies at the end of all, in order.
bool is_suffix(const std::vector<Event> &tail, const std::vector<Event> &all, size_t all_size)
{
    return tail.size() <= all_size && std::equal(tail.begin(), tail.end(), all.begin() + (all_size - tail.size()));
}

off_t file_size(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 ? st.st_size : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const int shrink_to = in.byte() | in.byte() << 8;
    Event event;
    event.severity = in.byte();
    for (int i = 0; i < 4; ++i)
        event.code |= static_cast<unsigned>(in.byte()) << (8 * i);
    for (std::string &text : event.text)
        text = in.text('\0');
    storalis::fuzz::put_file(kLog, in.rest(), 0600);

    const Read before = read_log();
    if (before.result >= 0) {
        FUZZ_CHECK(static_cast<size_t>(before.result) == before.events.size());
        FUZZ_CHECK(KIVOLogChangeSize(shrink_to, kClass) == 0);
        const Read shrunk = read_log();
        FUZZ_CHECK(shrunk.result >= 0);
        FUZZ_CHECK(is_suffix(shrunk.events, before.events, before.events.size()));
        FUZZ_CHECK(file_size(kLog) <= std::max<off_t>(shrink_to, KIVO_LOG_HEADER_SIZE));
    }

    const Read old = read_log();
    if (KIVOLogSet(kClass, static_cast<int>(event.severity), event.code, event.text[0].c_str(),
                   event.text[1].c_str(), event.text[2].c_str(), event.text[3].c_str()) != 0)
        return 0;
    const Read after = read_log();
    if (old.result < 0) {
        // A log whose chain broke is read up to the break; an append after it is not reached.
        return 0;
    }
    FUZZ_CHECK(after.result >= 1);
    // An empty text is stored as one blank.
    for (std::string &text : event.text)
        text = text.empty() ? " " : text;
    FUZZ_CHECK(after.events.back() == event);
    FUZZ_CHECK(is_suffix(std::vector<Event>(after.events.begin(), after.events.end() - 1), old.events,
                         old.events.size()));
    return 0;
}
