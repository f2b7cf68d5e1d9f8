// An event log file is the appliance's fixed little-endian layout: a log written here (wrapped
// once) matches the golden bytes every build shares, and reads back from them record by record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sdk/eventlog.h>

#include "../../../sdk/base/events/log_internal.h"
#include "golden.h"
#include "temp_dir.h"

using storalis::test::golden_path;
using storalis::test::matches_golden;

namespace {

slib::events::EventFields event(uint32_t time, const char *text)
{
    return {2, time, 0x11300001, "updater", "admin", {text, "", "\xC3\xA9t\xC3\xA9", "x"}};
}

// Three records in a log of 140 bytes: the third, shorter than the first, wraps to the start
// and takes the first one's place.
const uint32_t kTimes[] = {1700000000, 1700000060, 0xFFFFFFF0};
const char *const kTexts[] = {"first", "second", "3rd"};

struct Seen {
    std::vector<KIVOLOGRECORD> records;
    std::vector<std::string> texts;
};

int remember(const KIVOLOGRECORD *record, void *context)
{
    auto *seen = static_cast<Seen *>(context);
    seen->records.push_back(*record);
    seen->texts.emplace_back(record->text[0].text);
    return 0;
}

} // namespace

TEST(GoldenLayout, EventLogMatchesGoldenBytes)
{
    storalis::test::TempDir dir;
    const std::string path = dir.file("event.log");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(slib::events::append_record(path.c_str(), 140,
                                              slib::events::encode_record(event(kTimes[i], kTexts[i]))),
                  0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(matches_golden("event.log", std::string(std::istreambuf_iterator<char>(in), {})));
}

TEST(GoldenLayout, EventLogReadsBackFromGoldenBytes)
{
    Seen seen;
    ASSERT_EQ(KIVOLogEnum(golden_path("event.log").c_str(), remember, &seen), 2);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"second", "3rd"}));
    for (size_t i = 0; i < seen.records.size(); ++i) {
        EXPECT_EQ(seen.records[i].time, kTimes[i + 1]);
        EXPECT_EQ(seen.records[i].severity, 2);
        EXPECT_EQ(seen.records[i].eventCode, 0x11300001u);
    }
}
