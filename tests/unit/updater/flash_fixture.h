// Flash update tests: a simulated appliance flash and update package in the sandbox, and the run
// state that the flash steps read, set up inside the sandboxed child.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sdk/mtd.h>

#include "builders.h"
#include "sandbox_fixture.h"
#include "run/run.h"

namespace flash_test {

inline constexpr const char *kWorkDir = "/volume1/upd@te";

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
    snprintf(UPDTDriverState()->workDir, sizeof UPDTDriverState()->workDir, "%s", kWorkDir);
    snprintf(UPDTDriverState()->volume, sizeof UPDTDriverState()->volume, "%s", "/volume1");
    UPDTDriverState()->groupUpdate = group ? 1 : 0;
    UPDTDriverState()->progress = 'P';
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

class FlashTest : public storalis::test::SandboxFixture {
protected:
    void build(const storalis::test::FlashSetup &flash, const std::map<std::string, std::string> &images)
    {
        flash_ = flash;
        storalis::test::build_flash(*sb_, flash);
        storalis::test::PackageSetup package;
        package.images = images;
        storalis::test::build_package(*sb_, package);
    }

    bool logged_at(const std::string &function, const std::string &text) const
    {
        return count_logged_at(function, text) > 0;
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

    storalis::test::FlashSetup flash_;
};

} // namespace flash_test
