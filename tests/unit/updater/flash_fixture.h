// Flash update tests: a simulated appliance flash and update package in the sandbox, and the run
// state that the flash steps read, set up inside the sandboxed child.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sdk/mtd.h>

#include "builders.h"
#include "updater.h"

namespace flash_test {

inline constexpr const char *kWorkDir = "/volume1/upd@te";

// Whether message is "<function>(<line>): <text>" for some line number.
inline bool is_fn_message(const std::string &message, const std::string &function, const std::string &text)
{
    if (message.rfind(function + "(", 0) != 0)
        return false;
    const size_t close = message.find("): ", function.size() + 1);
    if (close == std::string::npos || close == function.size() + 1)
        return false;
    for (size_t i = function.size() + 1; i < close; ++i) {
        if (!isdigit(static_cast<unsigned char>(message[i])))
            return false;
    }
    return message.substr(close + 3) == text;
}

// Whether message is "updater:<line>(<function>) <text>" for some line number.
inline bool is_at_message(const std::string &message, const std::string &function, const std::string &text)
{
    const std::string head = "updater:";
    if (message.rfind(head, 0) != 0)
        return false;
    size_t i = head.size();
    while (i < message.size() && isdigit(static_cast<unsigned char>(message[i])))
        ++i;
    return i > head.size() && message.substr(i) == "(" + function + ") " + text;
}

// The run state of a model class with the package in kWorkDir (inside the sandbox child).
inline void enter_run(bool junior = false, bool group = false)
{
    UPDTSelectModel(junior ? 1 : 0);
    snprintf(gszWorkDir, sizeof gszWorkDir, "%s", kWorkDir);
    snprintf(gszVolume, sizeof gszVolume, "%s", "/volume1");
    gblGroupUpdate = group ? 1 : 0;
    gchProgress = 'P';
}

// The FIS directory as the driver reads it.
inline std::vector<FIS_DIR_ENTRY> read_listing()
{
    int bytes = 0;
    const int count = KIVOMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &bytes);
    if (count <= 0)
        return {};
    std::vector<FIS_DIR_ENTRY> listing(static_cast<size_t>(count));
    if (KIVOMTDGetPartitionInfo(gszDevMtdPartition, listing.data(), bytes, &bytes) != count)
        return {};
    return listing;
}

class FlashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *problem = storalis::test::Sandbox::setup_problem())
            GTEST_SKIP() << "no sandbox: " << problem;
        sb_ = std::make_unique<storalis::test::Sandbox>();
    }

    void build(const storalis::test::FlashSpec &flash, const std::map<std::string, std::string> &images)
    {
        flash_ = flash;
        storalis::test::build_flash(*sb_, flash);
        storalis::test::PackageSpec package;
        package.images = images;
        storalis::test::build_package(*sb_, package);
    }

    // Runs body in the sandbox; its failed expectations come back in the report.
    void in_sandbox(const std::function<void()> &body)
    {
        const storalis::test::RunResult result = sb_->call([&] {
            body();
            return 0;
        });
        EXPECT_TRUE(result.ok()) << result;
    }

    bool logged(const std::string &message) const
    {
        for (const std::string &m : sb_->syslog_messages()) {
            if (m == message)
                return true;
        }
        return false;
    }
    bool logged_fn(const std::string &function, const std::string &text) const
    {
        for (const std::string &m : sb_->syslog_messages()) {
            if (is_fn_message(m, function, text))
                return true;
        }
        return false;
    }
    bool logged_at(const std::string &function, const std::string &text) const
    {
        for (const std::string &m : sb_->syslog_messages()) {
            if (is_at_message(m, function, text))
                return true;
        }
        return false;
    }
    int count_logged_at(const std::string &function, const std::string &text) const
    {
        int n = 0;
        for (const std::string &m : sb_->syslog_messages())
            n += is_at_message(m, function, text);
        return n;
    }

    std::vector<storalis::test::FisRecord> directory() const
    {
        const size_t fis = flash_.partitions.size() - 1;
        return storalis::test::decode_fis_directory(sb_->read("/dev/mtd" + std::to_string(fis)));
    }
    std::string partition(size_t i) const { return sb_->read("/dev/mtd" + std::to_string(i)); }
    std::vector<std::string> journal() const { return storalis::test::sim_journal(*sb_); }

    std::unique_ptr<storalis::test::Sandbox> sb_;
    storalis::test::FlashSpec flash_;
};

} // namespace flash_test
