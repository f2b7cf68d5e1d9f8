// The pure pieces of the RAID information: md paths, levels, disk index, sysfs words.
#include <gtest/gtest.h>

#include <sdk/raid.h>

#include "../../../sdk/raid/raid_internal.h"

namespace {

using namespace slib::raid;

TEST(MdNumber, AcceptsOnlyDevMdFollowedByDigits)
{
    struct Case {
        const char *path;
        int number;
    } cases[] = {
        {"/dev/md0", 0},   {"/dev/md2", 2},     {"/dev/md127", 127}, {"/dev/md", -1},
        {"/dev/sda", -1},  {"/dev/md0p1", -1},  {"/dev/md-1", -1},   {"/dev/md 1", -1},
        {"dev/md0", -1},   {"/dev/md+1", -1},   {"", -1},            {"/dev/md99999999999", -1},
        {nullptr, -1},
    };
    // Only "/dev/md" followed by nothing but digits is accepted, for example /dev/md127 gives 127;
    // a sign, a space, a suffix, a relative path, a missing number or a number too large for int
    // each gives -1.
    for (const Case &c : cases)
        EXPECT_EQ(md_number(c.path), c.number) << (c.path ? c.path : "(null)");
}

TEST(TypeFromLevel, MapsTheMdLevels)
{
    struct Case {
        int level;
        int type;
    } cases[] = {
        {-1, KIVO_RAID_TYPE_LINEAR}, {0, KIVO_RAID_TYPE_RAID0},   {1, KIVO_RAID_TYPE_RAID1},
        {5, KIVO_RAID_TYPE_RAID5},   {6, KIVO_RAID_TYPE_RAID6},   {4, KIVO_RAID_TYPE_UNKNOWN},
        {10, KIVO_RAID_TYPE_UNKNOWN}, {-4, KIVO_RAID_TYPE_UNKNOWN},
    };
    // -1 is linear; 4, 10 and other negative levels are unknown.
    for (const Case &c : cases)
        EXPECT_EQ(type_from_level(c.level), c.type) << "level " << c.level;
}

TEST(DiskIndex, FirstLetterOfATwoCharacterSdSuffix)
{
    struct Case {
        const char *path;
        int index;
    } cases[] = {
        {"/dev/sda3", 0}, {"/dev/sdb1", 1}, {"/dev/sdz5", 25}, {"/dev/sda", -1},  {"/dev/sda10", -1},
        {"/dev/hda1", -1}, {"/dev/sdA1", -1}, {"/dev/sd", -1},  {nullptr, -1},
    };
    // The index is the letter after /dev/sd minus 'a', so z gives 25; exactly two characters must
    // follow /dev/sd, and the letter must be lower case.
    for (const Case &c : cases)
        EXPECT_EQ(disk_index(c.path), c.index) << (c.path ? c.path : "(null)");
}

TEST(HasWord, MatchesWholeWordsOfACommaList)
{
    // A trailing newline ends the last word and words match only whole, so "error" is not found in
    // write_error nor "spare" in spares; empty and comma-only lists hold no word.
    EXPECT_TRUE(has_word("in_sync", "in_sync"));
    EXPECT_TRUE(has_word("in_sync\n", "in_sync"));
    EXPECT_TRUE(has_word("in_sync,write_mostly", "in_sync"));
    EXPECT_TRUE(has_word("write_mostly,faulty", "faulty"));
    EXPECT_TRUE(has_word("none\n", "none"));
    EXPECT_FALSE(has_word("in_sync,write_error", "error"));
    EXPECT_FALSE(has_word("", "spare"));
    EXPECT_FALSE(has_word(",,", "spare"));
    EXPECT_FALSE(has_word("spares", "spare"));
}

}  // namespace
