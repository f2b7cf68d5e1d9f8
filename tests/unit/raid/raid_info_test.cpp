// The RAID information of an md device inside the sandbox: the kernel simulator
// answers the md requests, the fake /sys holds the member directories.
#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/raid.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"

namespace {

using storalis::test::FakeTool;
using storalis::test::kSimStatePath;
using storalis::test::Sandbox;

// A member directory: the text of its state file and, when set, of its slot file.
struct Member {
    std::string name;
    std::string state;
    std::optional<std::string> slot;
};

/* An md device file, its simulator line and its sysfs member directories. */
void add_array(Sandbox &sb, std::string &state, int md, const std::string &attributes,
               const std::vector<Member> &members)
{
    // The device file is empty; only its path matters to the simulator line.
    std::string device = "/dev/md" + std::to_string(md);
    sb.write(device, "");
    // Lines build up in state; the caller writes them to kSimStatePath once all arrays are added.
    state += "md " + device + " " + attributes + "\n";
    std::string sysfs = "/sys/block/md" + std::to_string(md) + "/md/";
    // Every array gets array_state "clean".
    sb.write(sysfs + "array_state", "clean\n");
    for (const Member &m : members) {
        sb.write(sysfs + "dev-" + m.name + "/state", m.state);
        if (m.slot)
            sb.write(sysfs + "dev-" + m.name + "/slot", *m.slot);
    }
}

bool logged(const Sandbox &sb, const std::string &prefix, const std::string &text)
{
    auto messages = sb.syslog_messages();
    // True when any syslog message starts with the prefix and contains the text anywhere.
    return std::any_of(messages.begin(), messages.end(), [&](const std::string &m) {
        return m.starts_with(prefix) && m.find(text) != std::string::npos;
    });
}

TEST(RaidInfoGet, TwoDiskMirrorWithOneFaultyMemberIsDegraded)
{
    Sandbox sb;
    std::string state;
    // member-kib is in KiB, so the expected member_size is 2097152 × 1024 = 2147483648 bytes; size
    // is already in bytes.
    add_array(sb, state, 0, "level=1 size=2147483648 member-kib=2097152 raid-disks=2",
              {{"sda3", "in_sync\n", "0\n"}, {"sdb3", "faulty\n", "1\n"}});
    sb.write(kSimStatePath, state);
    auto r = sb.call([] {
        KIVO_RAID_INFO *info = nullptr;
        // Result 1 means the array was found and info was filled.
        EXPECT_EQ(KIVORaidInfoGet("/dev/md0", &info), 1);
        // The early return keeps a null info from being read below.
        if (!info)
            return 1;
        EXPECT_EQ(info->md_num, 0);
        EXPECT_STREQ(info->path, "/dev/md0");
        EXPECT_EQ(info->type, KIVO_RAID_TYPE_RAID1);
        EXPECT_EQ(info->status, KIVO_RAID_STATUS_DEGRADED);
        EXPECT_EQ(info->array_size, 2147483648ull);
        EXPECT_EQ(info->member_size, 2097152ull * 1024);
        EXPECT_EQ(info->raid_disks, 2);
        EXPECT_EQ(info->sync_state, KIVO_RAID_SYNC_NONE);
        // Members come in reverse glob order: sdb3 heads the list.
        EXPECT_EQ(info->disk_index, 1);
        EXPECT_STREQ(info->disks->path, "/dev/sdb3");
        EXPECT_EQ(info->disks->status, KIVO_RAID_DISK_FAULTY);
        EXPECT_STREQ(info->disks->next->path, "/dev/sda3");
        EXPECT_EQ(info->disks->next->status, KIVO_RAID_DISK_IN_SYNC);
        EXPECT_EQ(info->disks->next->next, nullptr);
        KIVORaidInfoFree(info);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(RaidInfoGet, TypeFollowsTheMdLevel)
{
    struct Case {
        int level;
        int type;
    } cases[] = {{-1, KIVO_RAID_TYPE_LINEAR}, {0, KIVO_RAID_TYPE_RAID0}, {1, KIVO_RAID_TYPE_RAID1},
                 {5, KIVO_RAID_TYPE_RAID5},   {6, KIVO_RAID_TYPE_RAID6}, {10, KIVO_RAID_TYPE_UNKNOWN}};
    Sandbox sb;
    std::string state;
    int md = 0;
    // Arrays md0 to md5 follow the case order, each a complete two-disk array, so only the type
    // varies.
    for (const Case &c : cases)
        add_array(sb, state, md++, "level=" + std::to_string(c.level) + " size=1048576 raid-disks=2",
                  {{"sda1", "in_sync\n", "0\n"}, {"sdb1", "in_sync\n", "1\n"}});
    sb.write(kSimStatePath, state);
    auto r = sb.call([&cases] {
        int number = 0;
        for (const Case &c : cases) {
            // Uses the same numbering as when the arrays were added.
            std::string path = "/dev/md" + std::to_string(number++);
            KIVO_RAID_INFO *info = nullptr;
            EXPECT_EQ(KIVORaidInfoGet(path.c_str(), &info), 1) << path;
            if (!info)
                continue;
            EXPECT_EQ(info->type, c.type) << "level " << c.level;
            KIVORaidInfoFree(info);
        }
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    // Level 10 still returns 1, with type unknown, and logs the level.
    EXPECT_TRUE(logged(sb, "raid_info_get.cpp:", "Not supported RAID level: 10"));
}

TEST(RaidInfoGet, StatusAndSyncCases)
{
    struct Case {
        const char *what;
        std::string attributes;
        std::vector<Member> members;
        int status;
        int sync_state;
        int sync_value1;
        int sync_value2;
    } cases[] = {
        {"RAID 5 of four slots with two active members", "level=5 size=1048576 raid-disks=4",
         {{"sda3", "in_sync\n", "0\n"}, {"sdb3", "in_sync\n", "1\n"}, {"sdc3", "faulty\n", "2\n"},
          {"sdd3", "faulty\n", "3\n"}},
         KIVO_RAID_STATUS_CRASHED, 0, 0, 0},
        {"mirror rebuilding onto a spare", "level=1 size=1048576 raid-disks=2 sync=1,500,1000",
         {{"sda3", "in_sync,write_mostly\n", "0\n"}, {"sdb3", "spare\n", "1\n"}},
         KIVO_RAID_STATUS_DEGRADED, KIVO_RAID_SYNC_RUNNING, 500, 1000},
        {"resync without progress", "level=1 size=1048576 raid-disks=2 sync=1,0,77",
         {{"sda3", "in_sync\n", "0\n"}, {"sdb3", "in_sync\n", "1\n"}},
         KIVO_RAID_STATUS_NORMAL, KIVO_RAID_SYNC_NO_PROGRESS, 0, 0},
        {"a member in error", "level=1 size=1048576 raid-disks=2",
         {{"sda3", "in_sync\n", "0\n"}, {"sdb3", "error\n", "1\n"}},
         KIVO_RAID_STATUS_CRASHED, 0, 0, 0},
        {"no member directories", "level=1 size=1048576 raid-disks=2", {}, KIVO_RAID_STATUS_CRASHED, 0, 0, 0},
        {"spare without a slot besides a full mirror", "level=1 size=1048576 raid-disks=2",
         {{"sda3", "in_sync\n", "0\n"}, {"sdb3", "in_sync\n", "1\n"}, {"sdc3", "spare\n", "none\n"}},
         KIVO_RAID_STATUS_NORMAL, 0, 0, 0},
    };
    Sandbox sb;
    std::string state;
    int md = 0;
    // Arrays md0 onward follow the case order.
    for (const Case &c : cases)
        add_array(sb, state, md++, c.attributes, c.members);
    sb.write(kSimStatePath, state);
    auto r = sb.call([&cases] {
        int number = 0;
        for (const Case &c : cases) {
            std::string path = "/dev/md" + std::to_string(number++);
            KIVO_RAID_INFO *info = nullptr;
            EXPECT_EQ(KIVORaidInfoGet(path.c_str(), &info), 1) << c.what;
            if (!info)
                continue;
            EXPECT_EQ(info->status, c.status) << c.what;
            // sync=1,500,1000 reads as running with 500 and 1000; sync=1,0,77 reads as no
            // progress, with both values 0.
            EXPECT_EQ(info->sync_state, c.sync_state) << c.what;
            EXPECT_EQ(info->sync_value1, c.sync_value1) << c.what;
            EXPECT_EQ(info->sync_value2, c.sync_value2) << c.what;
            // With no member directories the list is empty and disk_index is -1.
            if (c.members.empty()) {
                EXPECT_EQ(info->disks, nullptr);
                EXPECT_EQ(info->disk_index, -1);
            }
            KIVORaidInfoFree(info);
        }
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(RaidInfoGet, SpareWithoutSlotGetsItsOwnStatus)
{
    Sandbox sb;
    std::string state;
    add_array(sb, state, 1, "level=1 size=1048576 raid-disks=2",
              {{"sda2", "in_sync\n", "0\n"}, {"sdb2", "spare\n", "none\n"}, {"sdc2", "spare\n", "3\n"}});
    sb.write(kSimStatePath, state);
    auto r = sb.call([] {
        KIVO_RAID_INFO *info = nullptr;
        EXPECT_EQ(KIVORaidInfoGet("/dev/md1", &info), 1);
        if (!info)
            return 1;
        // Reverse glob order puts sdc2 first, then sdb2, then sda2; the spare with slot 3 and the
        // spare with "none" get different statuses.
        int expected[] = {KIVO_RAID_DISK_SPARE_SLOT, KIVO_RAID_DISK_SPARE_NO_SLOT, KIVO_RAID_DISK_IN_SYNC};
        int i = 0;
        for (KIVO_RAID_DISK *d = info->disks; d && i < 3; d = d->next, ++i)
            EXPECT_EQ(d->status, expected[i]) << d->path;
        EXPECT_EQ(i, 3);
        // One in-sync member out of two slots makes the array degraded.
        EXPECT_EQ(info->status, KIVO_RAID_STATUS_DEGRADED);
        KIVORaidInfoFree(info);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(RaidInfoGet, ArrayNotRunningIsResultZero)
{
    Sandbox sb;
    std::string state;
    // running=0 marks the array as not running.
    add_array(sb, state, 2, "level=1 size=1048576 raid-disks=2 running=0", {{"sda4", "in_sync\n", "0\n"}});
    sb.write(kSimStatePath, state);
    auto r = sb.call([] {
        KIVO_RAID_INFO *info = nullptr;
        // An array that is not running gives result 0, not an error, and no info is made.
        EXPECT_EQ(KIVORaidInfoGet("/dev/md2", &info), 0);
        EXPECT_EQ(info, nullptr);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(RaidInfoGet, Failures)
{
    Sandbox sb;
    std::string state;
    // md0's only member has an empty state file.
    add_array(sb, state, 0, "level=1 size=1048576 raid-disks=2", {{"sda3", "", "0\n"}});
    add_array(sb, state, 1, "level=1 size=1048576 raid-disks=2", {{"sda1", "in_sync\n", "0\n"}});
    // This line makes the simulator fail the md-info request on /dev/md1 with errno 5.
    state += "fault fail op=md-info target=/dev/md1 nth=1 errno=5\n";
    sb.write(kSimStatePath, state);
    auto r = sb.call([] {
        struct Case {
            const char *path;
            int code;
        } cases[] = {
            {"/dev/md", ERR_MD_PATH},        {"/dev/sda", ERR_MD_PATH},     {"/dev/md0p1", ERR_MD_PATH},
            {"/dev/md7", ERR_OPEN_FAILED},   // no such device file
            {"/dev/md0", ERR_READ_FAILED},   // a member's state file is empty
            {"/dev/md1", ERR_SYSTEM},        // the array request fails
        };
        // /dev/md, /dev/sda and /dev/md0p1 are not md paths; /dev/md7 has no device file.
        for (const Case &c : cases) {
            KIVO_RAID_INFO *info = nullptr;
            EXPECT_EQ(KIVORaidInfoGet(c.path, &info), -1) << c.path;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.path;
            // On every failure the output stays null.
            EXPECT_EQ(info, nullptr) << c.path;
        }
        KIVO_RAID_INFO *info = nullptr;
        EXPECT_EQ(KIVORaidInfoGet(nullptr, &info), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVORaidInfoGet("/dev/md0", nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
    // The failures leave log lines from both source files, each carrying an errno value.
    EXPECT_TRUE(logged(sb, "raid_info_get.cpp:", "invalide path /dev/sda, errno="));
    EXPECT_TRUE(logged(sb, "raid_ioctl_info.cpp:", "Failed to ioctl for raid status, errno="));
    EXPECT_TRUE(logged(sb, "raid_info_get.cpp:", "Failed to ioctl for raid status, errno=0X8000"));
    EXPECT_TRUE(logged(sb, "raid_info_get.cpp:", "Failed to get disk list for /dev/md0, errno=0XA00"));
}

TEST(RaidIoctl, RequestsOnADescriptor)
{
    Sandbox sb;
    std::string state;
    // No member directories are needed, because the requests use only the descriptor.
    add_array(sb, state, 3, "level=5 size=3145728 member-kib=1024 raid-disks=4 sync=1,9,10", {});
    sb.write(kSimStatePath, state);
    auto r = sb.call([] {
        int fd = open("/dev/md3", O_RDONLY);
        EXPECT_GE(fd, 0);
        mdu_array_info_t info{};
        EXPECT_EQ(KIVORaidIoctlInfo(fd, &info), 0);
        EXPECT_EQ(info.level, 5);
        EXPECT_EQ(info.raid_disks, 4);
        // info.size carries the member-kib value, 1024, while KIVORaidIoctlSize gives the array
        // size in bytes.
        EXPECT_EQ(info.size, 1024);
        uint64_t bytes = 0;
        EXPECT_EQ(KIVORaidIoctlSize(fd, &bytes), 0);
        EXPECT_EQ(bytes, 3145728u);
        KIVO_RAID_SYNC sync{};
        EXPECT_EQ(KIVORaidRebuildStatusGet(fd, &sync), 0);
        // sync=1,9,10 reads as running with values 9 and 10.
        EXPECT_EQ(sync.state, KIVO_RAID_SYNC_RUNNING);
        EXPECT_EQ(sync.value1, 9);
        EXPECT_EQ(sync.value2, 10);

        EXPECT_EQ(KIVORaidIoctlInfo(fd, nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVORaidIoctlSize(fd, nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        // A negative descriptor is a bad parameter.
        EXPECT_EQ(KIVORaidRebuildStatusGet(-1, &sync), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        close(fd);

        // A file that is no md device: the requests report no device.
        int other = open("/etc/hostname", O_RDONLY);
        // If the file cannot be opened, these checks are skipped.
        if (other >= 0) {
            EXPECT_EQ(KIVORaidIoctlInfo(other, &info), -1);
            EXPECT_EQ(SLIBErrorGet(), ERR_NO_DEVICE);
            EXPECT_EQ(KIVORaidRebuildStatusGet(other, &sync), -1);
            EXPECT_EQ(SLIBErrorGet(), ERR_NO_DEVICE);
            close(other);
        }
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r;
}

TEST(ConfSupportRAID, YesInAnyLetterCase)
{
    struct Case {
        const char *answer;
        int supported;
    } cases[] = {
        {"yes\n", 1}, {"YES\n", 1}, {"Yes", 1}, {"yesterday\n", 1}, {"no\n", 0}, {"\n", 0}, {"", 0}, {"ye\n", 0},
    };
    for (const Case &c : cases) {
        Sandbox sb;
        FakeTool tool;
        // The fake tool prints the answer as its output.
        tool.reply.out = c.answer;
        sb.fake_tool("/bin/get_key_value", tool);
        auto r = sb.call([] { return KIVOConfSupportRAID(); });
        EXPECT_EQ(r.status, c.supported) << '[' << c.answer << "] " << r;
        auto calls = sb.tool_calls("/bin/get_key_value");
        ASSERT_EQ(calls.size(), 1u);
        // The tool is called once, reading the key supportraid from the defaults file.
        EXPECT_EQ(calls[0], (std::vector<std::string>{"/etc.defaults/kivoinfo.conf", "supportraid"}));
    }
}

TEST(ConfSupportRAID, MissingToolMeansNoRaid)
{
    Sandbox sb;
    // Without the tool, RAID support is 0.
    sb.remove("/bin/get_key_value");
    auto r = sb.call([] { return KIVOConfSupportRAID(); });
    EXPECT_EQ(r.status, 0) << r;
}

}  // namespace
