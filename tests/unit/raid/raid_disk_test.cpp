// Member records from sysfs member directories, the member list and the status decision.
#include <climits>

#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/raid.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    // mkdtemp fills in the XXXXXX in place, so the string's own buffer is passed; a failure
    // throws.
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "raid-test.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    // Removes the whole tree, with everything the test wrote.
    ~TempDir() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }

    void write(const fs::path &relative, const std::string &text) const
    {
        // Parent directories are made first so that nested member paths can be written in one
        // call.
        fs::create_directories((path_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read.
        std::ofstream(path_ / relative) << text;
    }

private:
    fs::path path_;
};

TEST(RaidFileReadLine, ReadsTheFirstLineWithinTheBuffer)
{
    TempDir dir;
    dir.write("f", "in_sync,write_mostly\nsecond\n");
    std::string file = (dir.path() / "f").string();
    char buf[32];
    // The newline and the second line are dropped.
    ASSERT_EQ(KIVORaidFileReadLine(file.c_str(), buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "in_sync,write_mostly");
    char small[5];
    // A 5-byte buffer holds 4 characters and the terminator: "in_s".
    ASSERT_EQ(KIVORaidFileReadLine(file.c_str(), small, sizeof(small)), 0);
    EXPECT_STREQ(small, "in_s");
}

TEST(RaidFileReadLine, Failures)
{
    TempDir dir;
    dir.write("empty", "");
    std::string empty = (dir.path() / "empty").string();
    std::string missing = (dir.path() / "missing").string();
    char buf[8];
    struct Case {
        const char *file;
        char *buffer;
        int length;
        int code;
    } cases[] = {
        {nullptr, buf, 8, ERR_BAD_PARAMETER},         {empty.c_str(), nullptr, 8, ERR_BAD_PARAMETER},
        {empty.c_str(), buf, 0, ERR_BAD_PARAMETER},   {empty.c_str(), buf, -3, ERR_BAD_PARAMETER},
        {missing.c_str(), buf, 8, ERR_OPEN_FAILED},   {empty.c_str(), buf, 8, ERR_READ_FAILED},
    };
    // Null pointers and zero or negative lengths are bad parameters, a missing file fails to open,
    // and an empty file has no line to read.
    for (const Case &c : cases) {
        EXPECT_EQ(KIVORaidFileReadLine(c.file, c.buffer, c.length), -1);
        EXPECT_EQ(SLIBErrorGet(), c.code) << (c.file ? c.file : "(null)");
    }
}

struct MemberCase {
    const char *state;
    std::optional<std::string> slot;
    int status;
};

TEST(RaidDiskCreate, StatusFromTheKernelsStateWords)
{
    // Faulty wins over the other words; "error" counts only as a whole word, so write_error stays
    // in sync; a spare reads its slot file, where "none" means no slot; a state with no known
    // word, even an empty line, counts as in sync.
    const MemberCase cases[] = {
        {"in_sync\n", std::nullopt, KIVO_RAID_DISK_IN_SYNC},
        {"in_sync,write_mostly\n", std::nullopt, KIVO_RAID_DISK_IN_SYNC},
        {"faulty\n", std::nullopt, KIVO_RAID_DISK_FAULTY},
        {"faulty,write_mostly,blocked\n", std::nullopt, KIVO_RAID_DISK_FAULTY},
        {"error\n", std::nullopt, KIVO_RAID_DISK_ERROR},
        {"in_sync,write_error\n", std::nullopt, KIVO_RAID_DISK_IN_SYNC},
        {"spare\n", "none\n", KIVO_RAID_DISK_SPARE_NO_SLOT},
        {"spare\n", "3\n", KIVO_RAID_DISK_SPARE_SLOT},
        {"spare,write_mostly\n", "0\n", KIVO_RAID_DISK_SPARE_SLOT},
        {"write_mostly\n", std::nullopt, KIVO_RAID_DISK_IN_SYNC},
        {"\n", std::nullopt, KIVO_RAID_DISK_IN_SYNC},
    };
    for (const MemberCase &c : cases) {
        TempDir dir;
        dir.write("dev-sdb2/state", c.state);
        // Only spares need a slot file, so the other members go without one.
        if (c.slot)
            dir.write("dev-sdb2/slot", *c.slot);
        std::string member = (dir.path() / "dev-sdb2").string();
        KIVO_RAID_DISK *disk = nullptr;
        ASSERT_EQ(KIVORaidDiskCreate(member.c_str(), &disk), 0) << c.state;
        // The device path comes from the member directory name with "dev-" removed: dev-sdb2
        // becomes /dev/sdb2.
        EXPECT_STREQ(disk->path, "/dev/sdb2");
        EXPECT_EQ(disk->status, c.status) << c.state;
        EXPECT_EQ(disk->next, nullptr);
        KIVORaidDiskListFree(disk);
    }
}

TEST(RaidDiskCreate, Failures)
{
    TempDir dir;
    dir.write("dev-sda1/state", "");
    dir.write("dev-sda2/state", "spare\n");
    dir.write("sda3/state", "in_sync\n");
    dir.write("dev-/state", "in_sync\n");
    struct Case {
        std::string relative;
        int code;
    } cases[] = {
        {"dev-sda1", ERR_READ_FAILED},  // empty state file
        {"dev-sda2", ERR_OPEN_FAILED},  // spare without a slot file
        {"sda3", ERR_INVALID_PATH},     // no "dev-" member directory
        {"dev-", ERR_INVALID_PATH},     // no member name
        {"dev-sdq9", ERR_OPEN_FAILED},  // no state file
    };
    for (const Case &c : cases) {
        std::string member = (dir.path() / c.relative).string();
        KIVO_RAID_DISK *disk = nullptr;
        EXPECT_EQ(KIVORaidDiskCreate(member.c_str(), &disk), -1) << c.relative;
        EXPECT_EQ(SLIBErrorGet(), c.code) << c.relative;
        // On failure the output pointer stays null.
        EXPECT_EQ(disk, nullptr);
    }
    KIVO_RAID_DISK *disk = nullptr;
    EXPECT_EQ(KIVORaidDiskCreate(nullptr, &disk), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVORaidDiskCreate("/x/dev-sda1", nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

TEST(RaidDiskCreate, NameComesFromTheLastComponent)
{
    TempDir dir;
    dir.write("dev-x/md/dev-sdc4/state", "in_sync\n");
    // The trailing slash and the earlier dev-x component are ignored; the name comes from
    // dev-sdc4.
    std::string member = (dir.path() / "dev-x/md/dev-sdc4/").string();
    KIVO_RAID_DISK *disk = nullptr;
    ASSERT_EQ(KIVORaidDiskCreate(member.c_str(), &disk), 0);
    EXPECT_STREQ(disk->path, "/dev/sdc4");
    KIVORaidDiskListFree(disk);
}

/* A chained member list of the given statuses, first status at the head. */
KIVO_RAID_DISK *member_list(std::initializer_list<int> statuses)
{
    KIVO_RAID_DISK *list = nullptr;
    // Push puts each record at the head, so walking the statuses backwards leaves the first one at
    // the head.
    for (auto it = std::rbegin(statuses); it != std::rend(statuses); ++it) {
        // calloc leaves path and next null.
        auto *disk = static_cast<KIVO_RAID_DISK *>(std::calloc(1, sizeof(KIVO_RAID_DISK)));
        disk->status = *it;
        EXPECT_EQ(KIVORaidDiskListPush(&list, disk), 0);
    }
    return list;
}

TEST(RaidDiskListPush, PutsTheRecordAtTheHead)
{
    KIVO_RAID_DISK *list = member_list({1, 2, 3});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->status, 1);
    EXPECT_EQ(list->next->status, 2);
    EXPECT_EQ(list->next->next->status, 3);
    EXPECT_EQ(list->next->next->next, nullptr);
    // A null list pointer or a null record is refused.
    EXPECT_EQ(KIVORaidDiskListPush(nullptr, list), -1);
    EXPECT_EQ(KIVORaidDiskListPush(&list, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    KIVORaidDiskListFree(list);
    // Freeing a null list or a null info is accepted.
    KIVORaidDiskListFree(nullptr);
    KIVORaidInfoFree(nullptr);
}

TEST(RaidDecideStatus, ByLevelMissingMembersAndErrors)
{
    // Shorthands for the member statuses used in the cases.
    constexpr int S = KIVO_RAID_DISK_IN_SYNC, F = KIVO_RAID_DISK_FAULTY, E = KIVO_RAID_DISK_ERROR,
                  P = KIVO_RAID_DISK_SPARE_SLOT;
    struct Case {
        const char *what;
        int level;
        int raid_disks;
        std::initializer_list<int> members;
        int status;
    } cases[] = {
        {"two-disk RAID 1, both in sync", 1, 2, {S, S}, KIVO_RAID_STATUS_NORMAL},
        {"two-disk RAID 1, one faulty", 1, 2, {S, F}, KIVO_RAID_STATUS_DEGRADED},
        {"three-disk RAID 1, one left", 1, 3, {S, F, F}, KIVO_RAID_STATUS_DEGRADED},
        {"two-disk RAID 1, none in sync", 1, 2, {F, F}, KIVO_RAID_STATUS_CRASHED},
        {"four-slot RAID 5, two active", 5, 4, {S, S, F, F}, KIVO_RAID_STATUS_CRASHED},
        {"four-slot RAID 5, three active", 5, 4, {S, S, S, F}, KIVO_RAID_STATUS_DEGRADED},
        {"RAID 5 rebuilding onto a spare", 5, 3, {S, S, P}, KIVO_RAID_STATUS_DEGRADED},
        {"RAID 6 missing two", 6, 5, {S, S, S}, KIVO_RAID_STATUS_DEGRADED},
        {"RAID 6 missing three", 6, 5, {S, S}, KIVO_RAID_STATUS_CRASHED},
        {"RAID 0 missing one", 0, 2, {S, F}, KIVO_RAID_STATUS_CRASHED},
        {"linear complete", -1, 2, {S, S}, KIVO_RAID_STATUS_NORMAL},
        {"a member in error", 1, 2, {S, S, E}, KIVO_RAID_STATUS_CRASHED},
        {"no member directories", 1, 2, {}, KIVO_RAID_STATUS_CRASHED},
        {"more members than slots", 1, 2, {S, S, S}, KIVO_RAID_STATUS_NORMAL},
        // slot counts at the ends of the range, as a damaged report may give them
        {"RAID 1 with the most slots", 1, INT_MAX, {S}, KIVO_RAID_STATUS_DEGRADED},
        {"RAID 1 with the fewest slots", 1, INT_MIN, {S}, KIVO_RAID_STATUS_NORMAL},
        {"RAID 5 with the fewest slots", 5, INT_MIN, {S, S}, KIVO_RAID_STATUS_NORMAL},
    };
    // The cases show that RAID 1 stays degraded while any member is in sync, RAID 5 tolerates one
    // missing member and RAID 6 two, and RAID 0 none; a spare with a slot is not active; any
    // member in error or an empty list means crashed; members beyond raid_disks still count as
    // normal; INT_MAX slots with one in-sync mirror is degraded, while INT_MIN slots is normal.
    for (const Case &c : cases) {
        // Only level and raid_disks are filled in; the rest stays zero.
        mdu_array_info_t info{};
        info.level = c.level;
        info.raid_disks = c.raid_disks;
        KIVO_RAID_DISK *list = member_list(c.members);
        int status = 0;
        EXPECT_EQ(KIVORaidDecideStatus(&info, list, &status), 0) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        KIVORaidDiskListFree(list);
    }
}

TEST(RaidDecideStatus, RefusesMissingArguments)
{
    mdu_array_info_t info{};
    int status = 0;
    // A null info or a null status output is refused.
    EXPECT_EQ(KIVORaidDecideStatus(nullptr, nullptr, &status), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVORaidDecideStatus(&info, nullptr, nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

}  // namespace
