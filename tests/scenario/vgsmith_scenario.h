// The real vgsmith in the sandbox, with fake LVM tools, blockdev and dmsetup.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace vgsmith_test {

using storalis::test::FakeTool;
using storalis::test::RunResult;
using storalis::test::Sandbox;
using Calls = std::vector<std::vector<std::string>>;

inline const char kUsage[] =
    "vgsmith\n"
    "-D\t Dump LVM file(/tmp/lvm.status, /etc/lvm.conf) \n"
    "-C\t Scan and remove illegal LVM label. (PV must be /dev/mdX, not /dev/hdX, /dev/sdX) \n"
    "-N\t VG_PATH,DEV_PATH: New LVM on device path. (/dev/mdX) \n";

inline const std::vector<std::string> kTools = {"/sbin/lvm",     "/sbin/pvcreate", "/sbin/pvremove", "/sbin/pvs",
                                                "/sbin/vgcreate", "/sbin/vgremove", "/sbin/vgs",      "/sbin/lvcreate",
                                                "/sbin/lvremove", "/sbin/dmsetup",  "/sbin/blockdev"};

class VgsmithScenario : public storalis::test::SandboxFixture {
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (IsSkipped())
            return;
        for (const std::string &tool : kTools)
            sb_->fake_tool(tool);
        // The host's own files never show through.
        sb_->remove("/etc/lvm.conf");
        sb_->remove("/tmp/lvm.status");
    }

    RunResult Vgsmith(std::vector<std::string> args)
    {
        args.insert(args.begin(), VGSMITH_PATH);
        return sb_->run(args);
    }

    // pvs answering per device: the whole listing without a device, else the line of that PV.
    void PvsKnows(const std::string &all_lines)
    {
        sb_->fake_tool("/sbin/pvs",
                       storalis::test::tool_script("if [ $# -le 5 ]; then printf '%s' '" + all_lines +
                                                   "'; else printf '%s' '" + all_lines +
                                                   "' | grep -F \"  $6|\" || true; fi\n"));
    }

    // vgs: the VG listing, and for "-o pv_name VG" the PV lines given for that VG.
    void VgsKnows(const std::string &vg_lines, const std::vector<std::pair<std::string, std::string>> &pvs_of_vg)
    {
        std::string script = "if [ \"$3\" = vg_name,vg_uuid ]; then printf '%s' '" + vg_lines + "'; exit 0; fi\n";
        script += "case \"$4\" in\n";
        for (const auto &[vg, lines] : pvs_of_vg)
            script += "  '" + vg + "') printf '%s' '" + lines + "';;\n";
        script += "esac\n";
        sb_->fake_tool("/sbin/vgs", storalis::test::tool_script(script));
    }

    // An md array for the kernel simulator with its sysfs entries.
    void MdArray(const std::string &name, int level, int raid_disks, int chunk, bool stripe_cache)
    {
        md_state_ += "md /dev/" + name + " level=" + std::to_string(level) + " size=1073741824 raid-disks=" +
                     std::to_string(raid_disks) + " member-kib=1048576 chunk=" + std::to_string(chunk) + "\n";
        sb_->write(std::string(storalis::test::kSimStatePath), md_state_);
        sb_->write("/dev/" + name, "");
        sb_->write("/sys/block/" + name + "/md/chunk_size", std::to_string(chunk) + "\n");
        sb_->write("/sys/block/" + name + "/md/dev-sda3/state", "in_sync\n");
        sb_->write("/sys/block/" + name + "/md/dev-sda3/slot", "0\n");
        if (stripe_cache)
            sb_->write("/sys/block/" + name + "/md/stripe_cache_size", "256\n");
    }

    Calls CallsOf(const std::string &tool) const { return sb_->tool_calls(tool); }

    std::string md_state_;
};

// Non-blank lines of a section file, for comparisons that do not depend on key order.
inline std::vector<std::string> SortedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank lines carry nothing (a section appended to an empty file follows one).
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Section names of a file in order.
inline std::vector<std::string> Sections(const std::string &text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
        start = end + 1;
    }
    return names;
}

} // namespace vgsmith_test
