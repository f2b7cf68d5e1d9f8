// Truncated and garbage log files: the reader reports them, an append either starts the log
// anew (no header it can follow) or fails, and nothing is written past the file or its limit.
#include <sys/stat.h>

#include <cstdint>

#include <sdk/error.h>

#include "events_test.h"

namespace events_test {
namespace {

constexpr int kLimit = 1000;

std::string record_of(uint16_t length)
{
    std::string r = le16(length) + std::string(22, '\0');
    r.resize(length < 24 ? 24 : length, 'x');
    return r;
}

struct Case {
    const char *name;
    std::string bytes;
    int appended;        // KIVOLogSet's result
    int records_after;   // read back after the append; -1 when the reader still refuses it
};

std::vector<Case> cases()
{
    const std::string ok_record = record_bytes(1, 1, kUser, {"a", "", "", ""});
    return {
        {"empty file", "", 0, 1},
        {"magic only", "KIVO", 0, 1},
        {"cut in the header", "KIVO\0\0\0\0\x10\0", 0, 1},
        {"foreign text", "not an event log, just text\n", 0, 1},
        {"offsets past the end", header(5000, 6000), 0, 1},
        {"offsets inside the header", header(4, 8), 0, 1},
        {"cut in a record", header(16, 16 + 45) + ok_record.substr(0, 30), 0, 1},
        {"record length too small", header(16, 16 + 24) + record_of(5).substr(0, 24), 0, -1},
        {"record over the end", header(16, 40) + record_of(48), 0, -1},
        {"zero length in an unwrapped log", header(16, 40) + std::string(24, '\0'), 0, -1},
        {"text lengths beyond the record", header(16, 40) + le16(24) + std::string(6, '\0') + le16(9) +
                                               std::string(14, '\0'), 0, -1},
        // Wrapped, and the record that has to give way is not one: the append fails.
        {"wrapped onto garbage", header(100, 80) + std::string(84, 'z') + le16(3000) + std::string(900, 'q'), -1, -1},
        {"wrapped, marker twice", header(100, 60) + std::string(84, '\0') + std::string(900, '\0'), 0, -1},
    };
}

TEST_F(EventLogTest, MalformedLogs)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(kLimit));
    for (const Case &c : cases()) {
        sb().write(kSysLog, c.bytes, 0600);
        // The reader refuses them (an empty file has no records).
        in_sandbox([&] {
            EXPECT_EQ(log_texts(kSysLog).result, c.bytes.empty() ? 0 : -1) << c.name;
        });
        ToolOutput tool = run_eventlog(sb().host_path(kSysLog));
        EXPECT_EQ(tool.status, c.bytes.empty() ? 0 : 1) << c.name;

        in_sandbox([&] {
            setenv("USERNAME", kUser, 1);
            EXPECT_EQ(KIVOLogSet(1, 1, 1, "a", nullptr, nullptr, nullptr), c.appended) << c.name;
            std::string after = read_file(kSysLog);
            EXPECT_LE(after.size(), std::max<size_t>(c.bytes.size(), kLimit)) << c.name;
            LogTexts log = log_texts(kSysLog);
            if (c.records_after < 0)
                EXPECT_EQ(log.result, -1) << c.name;
            else
                EXPECT_EQ(log.result, c.records_after) << c.name;
        });
    }
}

// Random bytes behind a header whose offsets lie in the file: never a crash, never a write
// past the file or the limit.
TEST_F(EventLogTest, GarbageBehindAValidHeader)
{
    sb().write("/etc/kivolog.conf", conf_with_limit(kLimit));
    in_sandbox([] {
        setenv("USERNAME", kUser, 1);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int round = 0; round < 300; ++round) {
            const uint32_t size = 16 + next() % 1200;
            std::string bytes = header(16 + next() % (size - 15), 16 + next() % (size - 15));
            while (bytes.size() < size) {
                // Mostly small lengths and zeros, so that chains go some way before they break.
                uint32_t pick = next() % 4;
                bytes += pick == 0 ? le16(0) : pick == 1 ? le16(24 + next() % 80) : std::string(1, char(next()));
            }
            bytes.resize(size);
            write_file(kSysLog, bytes);
            const int walked = log_texts(kSysLog).result; // walks it or refuses it, no more
            EXPECT_GE(walked, -1);
            int result = KIVOLogSet(1, 1, 1, "a", nullptr, nullptr, nullptr);
            EXPECT_TRUE(result == 0 || result == -1);
            EXPECT_LE(read_file(kSysLog).size(), std::max<size_t>(size, kLimit)) << "round " << round;
            if (HasFailure())
                return;
        }
    });
}

} // namespace
} // namespace events_test
