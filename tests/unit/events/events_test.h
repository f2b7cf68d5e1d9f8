// Helpers of the event log tests: the exact bytes of a log, its records read back, and the
// settings that make a log small enough to wrap after a few records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sdk/eventlog.h>

#include "sandbox_fixture.h"

namespace events_test {

inline constexpr const char *kSysLog = "/var/log/kivosys.log";
// Every record of these tests is made by this program under this user.
inline constexpr const char *kProgram = "test_events";
inline constexpr const char *kUser = "tester";

inline std::string le16(uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

inline std::string header(uint32_t start, uint32_t end)
{
    return std::string("KIVO") + le32(0) + le32(start) + le32(end);
}

// A record as the library writes it, with its time field zero (see without_times).
inline std::string record_bytes(uint16_t severity, uint32_t code, const std::string &user,
                                const std::vector<std::string> &texts)
{
    std::string body = std::string(kProgram) + user;
    std::string lengths;
    for (const std::string &t : texts) {
        body += t;
        lengths += le16(static_cast<uint32_t>(t.size()));
    }
    uint32_t length = static_cast<uint32_t>(24 + body.size());
    return le16(length) + le16(severity) + le32(0) + le16(11) + le16(static_cast<uint32_t>(user.size())) +
           le32(code) + lengths + body;
}

// A class 1 event of exactly length bytes whose first text starts with tag (padded with '.').
std::string event_text(const std::string &tag, int length);
int log_event(const std::string &tag, int length);
std::string event_bytes(const std::string &tag, int length);

// The log's bytes, its records' time fields checked to lie within the test's run and zeroed,
// and those of the overwritten records at the dead offsets too.
std::string bytes_without_times(const std::string &path, const std::vector<uint32_t> &dead = {});
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

// The first texts of a log's records, oldest first; result is KIVOLogEnum's.
struct LogTexts {
    int result = 0;
    std::vector<std::string> texts;
};
LogTexts log_texts(const std::string &path);

// /etc/kivolog.conf giving the system log this limit.
std::string conf_with_limit(int limit);

// Runs the eventlog tool on a host path: its exit status and output lines.
struct ToolOutput {
    int status = -1;
    std::vector<std::string> lines;
};
ToolOutput run_eventlog(const std::string &host_path);

class EventLogTest : public storalis::test::SandboxFixture {
};

} // namespace events_test
