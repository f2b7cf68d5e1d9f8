// The group record, its text form and the group-name rules: no file or store involved.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sdk/error.h>
#include <sdk/group.h>

namespace {

struct NameCase {
    const char *name;
    int valid;
};

// Names of up to 15 characters pass, counted as characters rather than bytes; an empty name, a
// leading '-' or space, a trailing space, or any of ! : , newline or backslash make it invalid, as
// does null.
TEST(GroupNameIsValid, FollowsTheNameRules)
{
    const NameCase cases[] = {
        {"staff", 1},
        {"Staff_2.x y", 1},
        {"abcdefghijklmno", 1},                                     // 15 characters
        {"abcdefghijklmnop", 0},                                    // 16
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
         "\xa9\xc3\xa9\xc3\xa9",
         1}, // 15 non-ASCII letters, 30 bytes
        {"-staff", 0},
        {" staff", 0},
        {"staff ", 0},
        {"sta!ff", 0},
        {"", 0},
        {"a:b", 0},
        {"a,b", 0},
        {"a\nb", 0},
        {"DOM\\staff", 0},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(KIVOGroupNameIsValid(c.name), c.valid) << c.name;
    EXPECT_EQ(KIVOGroupNameIsValid(nullptr), 0);
}

// The record as "name|gid|type|m1,m2".
std::string shown(const KIVOGROUP *group)
{
    std::string text = std::string(group->szName) + "|" + std::to_string(group->gid) + "|" +
                       std::to_string(group->type) + "|";
    // pszMember is read up to its null entry, so an empty member list prints nothing after the
    // last '|'.
    for (char **member = group->pszMember; *member != nullptr; ++member)
        text += std::string(member == group->pszMember ? "" : ",") + *member;
    return text;
}

struct UnpackCase {
    const char *text;
    const char *record; // or nullptr
    int code;
};

TEST(GroupDBUnpack, BuildsRecordsAndRefusesMalformedLines)
{
    // Unpacking drops empty entries and "nobody" (",nobody,,alice," keeps only alice); the
    // backslash name with gid -1 gets type 2 where the others get 1. A missing or extra field and
    // the 11-digit gid are ERR_MALFORMED; an empty name is ERR_GROUP_MALFORMED.
    const UnpackCase cases[] = {
        {"staff:x:65536:alice,bob", "staff|65536|1|alice,bob", 0},
        {"staff:x:65536:", "staff|65536|1|", 0},
        {"staff:x:65536:,nobody,,alice,", "staff|65536|1|alice", 0},
        {"DOM\\Staff:x:-1:", "DOM\\Staff|-1|2|", 0},
        {"root:x:0:", "root|0|1|", 0},
        {"staff:x:65536", nullptr, ERR_MALFORMED},
        {"staff:x:65536:a:b", nullptr, ERR_MALFORMED},
        {"staff:x:99999999999:", nullptr, ERR_MALFORMED},
        {":x:1:", nullptr, ERR_GROUP_MALFORMED},
    };
    for (const UnpackCase &c : cases) {
        KIVOGROUP *group = nullptr;
        const int rc = KIVOGroupDBUnpack(c.text, &group);
        if (c.record != nullptr) {
            ASSERT_EQ(rc, 0) << c.text;
            EXPECT_EQ(shown(group), c.record);
        } else {
            EXPECT_EQ(rc, -1) << c.text;
            EXPECT_EQ(SLIBErrorGet(), c.code) << c.text;
        }
        std::free(group);
    }
}

TEST(GroupAlloc2, SizesTheBlockForWhatItHoldsAndReusesIt)
{
    std::string many = "g:x:65536:";
    for (int i = 0; i < 300; ++i)
        many += (i ? "," : "") + std::string(static_cast<size_t>(i % 40 + 1), 'm');
    KIVOGROUP *group = KIVOGroupAlloc(many.c_str());
    ASSERT_NE(group, nullptr);
    // The block holds the record, 301 pointers (300 members and a closing null), "g" with its NUL,
    // and each member with its NUL, i % 40 + 2 bytes: 7 cycles of 860 plus 230 for the last 20
    // give 6250, so 6252 bytes of text in all.
    size_t need = sizeof(KIVOGROUP) + 301 * sizeof(char *) + 2;
    for (int i = 0; i < 300; ++i)
        need += static_cast<size_t>(i % 40 + 2);
    EXPECT_EQ(static_cast<size_t>(group->capacity), need);
    // Copied out before KIVOGroupAlloc2 overwrites the block, then checked at the end to be the
    // one-letter first member.
    const std::string first_member = group->pszMember[0];

    // Rebuilt in place from texts outside the block; texts inside it are refused.
    const char *members[] = {"alice", nullptr};
    ASSERT_EQ(KIVOGroupAlloc2(&group, "team", 65537, members), 0);
    EXPECT_EQ(shown(group), "team|65537|1|alice");
    // The capacity stays as it was; the block is not shrunk for the smaller record.
    EXPECT_EQ(static_cast<size_t>(group->capacity), need);
    // A member pointer into the block itself, or at the next call the block's own name, is refused
    // with ERR_BAD_PARAMETER.
    const char *inside[] = {group->pszMember[0], nullptr};
    EXPECT_EQ(KIVOGroupAlloc2(&group, "x", 1, inside), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(KIVOGroupAlloc2(&group, group->szName, 1, members), -1);
    // One free releases record, pointer array and texts together.
    std::free(group);
    EXPECT_EQ(first_member, "m");
}

struct ReplaceCase {
    const char *text;
    const char *result;
    int rc;
};

TEST(ReplaceGrpInString, RenamesOnlyReferencesWithTheAtSign)
{
    // Only entries exactly equal to @staff change, with spaces around them kept; staff, @Staff,
    // @staffs and x@staff stay. rc 1 means out is a new string the caller frees; rc 0 means out is
    // the input pointer itself and must not be freed.
    const ReplaceCase cases[] = {
        {"@staff", "@team", 1},
        {"alice,@staff", "alice,@team", 1},
        {"@staff,alice,@staff", "@team,alice,@team", 1},
        {"alice, @staff ,bob", "alice, @team ,bob", 1},
        {"staff,@Staff,@staffs,x@staff", "staff,@Staff,@staffs,x@staff", 0},
        {"", "", 0},
    };
    for (const ReplaceCase &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(ReplaceGrpInString(c.text, &out, "staff", "team"), c.rc) << c.text;
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.result);
        if (c.rc == 1)
            std::free(out);
        else
            EXPECT_EQ(out, c.text);
    }
    // out must be null on entry; a non-null one is refused with ERR_BAD_PARAMETER.
    char taken[] = "x";
    char *out = taken;
    EXPECT_EQ(ReplaceGrpInString("@staff", &out, "staff", "team"), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

} // namespace
