// Parsing of the LVM tools' output lines and the path and stripe arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "lvm_internal.h"

namespace {

// The three fields LVMPvParseLine should produce for the line.
struct PvLineCase {
    const char *line;
    const char *pv_name;
    const char *vg_name;
    const char *vg_uuid;
};

class PvParseLine : public testing::TestWithParam<PvLineCase> {};

TEST_P(PvParseLine, SplitsTheFields)
{
    const PvLineCase &c = GetParam();
    LVMPvSb sb;
    // Filling every byte with 'x' means a field the parser skipped, or left without a terminator,
    // shows up as a run of x's and fails the STREQ.
    memset(&sb, 'x', sizeof(sb)); // every field must be written, terminated
    ASSERT_EQ(LVMPvParseLine(c.line, &sb), 0);
    EXPECT_STREQ(sb.pv_name, c.pv_name);
    EXPECT_STREQ(sb.vg_name, c.vg_name);
    EXPECT_STREQ(sb.vg_uuid, c.vg_uuid);
}

// "vg1" becomes "/dev/vg1", but "data" gives an empty vg_name while the uuid is kept. A missing
// separator or newline is accepted, and a fourth field is ignored. Empty fields are skipped, so "
// |vg1|Abc" puts vg1 into pv_name. Blank and empty lines give three empty fields and still return
// 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, PvParseLine,
    testing::Values(PvLineCase{"  /dev/md2|vg1|Abc\n", "/dev/md2", "/dev/vg1", "Abc"},
                    PvLineCase{"  /dev/md2|data|Abc\n", "/dev/md2", "", "Abc"},
                    PvLineCase{"  /dev/sdb||\n", "/dev/sdb", "", ""},
                    PvLineCase{"  /dev/md3||", "/dev/md3", "", ""},
                    PvLineCase{"  /dev/sdc\n", "/dev/sdc", "", ""},          // no separator
                    PvLineCase{"  /dev/md2|vg1|Abc", "/dev/md2", "/dev/vg1", "Abc"}, // no newline
                    PvLineCase{"  |vg1|Abc\n", "vg1", "", ""},             // empty fields vanish
                    PvLineCase{"  /dev/md2|vg1|Abc|extra\n", "/dev/md2", "/dev/vg1", "Abc"},
                    PvLineCase{"", "", "", ""}, PvLineCase{" ", "", "", ""}, PvLineCase{"\n", "", "", ""}));

TEST(PvParseLineBounds, OverLongFieldsAreCut)
{
    std::string pv = "/dev/" + std::string(300, 'p');
    std::string vg = "vg" + std::string(300, 'v');
    std::string uuid(600, 'u');
    // Field lengths: pv is 305 characters, vg 302 and uuid 600.
    std::string line = "  " + pv + "|" + vg + "|" + uuid + "\n";
    LVMPvSb sb{};
    ASSERT_EQ(LVMPvParseLine(line.c_str(), &sb), 0);
    EXPECT_EQ(std::string(sb.pv_name), pv.substr(0, 127));
    // The "/dev/" prefix is added before the cut, so vg_name holds "/dev/" plus the first 122
    // characters of vg.
    EXPECT_EQ(std::string(sb.vg_name), ("/dev/" + vg).substr(0, 127));
    EXPECT_EQ(std::string(sb.vg_uuid), uuid.substr(0, 255));
}

// ParseVgLine always prefixes the name with "/dev/", even for "data". The uuid is everything after
// the first "|", less the newline. An empty name, a blank line, an empty line and "x" return
// false, and then name and uuid are not checked.
TEST(VgLine, NameAndUuid)
{
    struct Case {
        const char *line;
        bool ok;
        const char *name;
        const char *uuid;
    } cases[] = {
        {"  vg1|abc-def\n", true, "/dev/vg1", "abc-def"},
        {"  vg1|abc-def", true, "/dev/vg1", "abc-def"},   // no newline
        {"  vg1\n", true, "/dev/vg1", ""},                // no separator: empty uuid
        {"  data|u|v\n", true, "/dev/data", "u|v"},       // cut at the first "|"
        {"  |uuid\n", false, "", ""},
        {"  \n", false, "", ""},
        {"x", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string name = "old", uuid = "old";
        EXPECT_EQ(vgsmith::ParseVgLine(c.line, name, uuid), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(uuid, c.uuid) << c.line;
        }
    }
}

TEST(PvPathLine, PaddingAndIndentGo)
{
    // Both the indent and the trailing padding go, along with the newline.
    EXPECT_EQ(vgsmith::ParsePvPathLine("  /dev/md2     \n"), "/dev/md2");
    EXPECT_EQ(vgsmith::ParsePvPathLine("  /dev/md3"), "/dev/md3");
    EXPECT_EQ(vgsmith::ParsePvPathLine("  \n"), "");
    EXPECT_EQ(vgsmith::ParsePvPathLine("\n"), "");
    EXPECT_EQ(vgsmith::ParsePvPathLine(""), "");
}

// The results equal chunk bytes times data disks, divided by 1024. Type 3 with four disks gives 3
// × 64 = 192, type 4 with six gives 4 × 128 = 512, and type 1 with two gives 2 × 64 = 128. Types 2
// and 5, and type 3 with a single disk, give 0; unknown types give -1. The last case caps at
// 0x7fffffff instead of wrapping.
TEST(StripeWidth, ByRaidType)
{
    struct Case {
        int type, disks;
        std::uint64_t chunk;
        int kib;
    } cases[] = {
        {3, 4, 65536, 192},  // RAID 5 of four disks
        {4, 6, 131072, 512}, // RAID 6 of six
        {1, 2, 65536, 128},  // RAID 0 of two
        {2, 2, 65536, 0},    // RAID 1: no striping
        {5, 3, 65536, 0},    // linear
        {3, 1, 65536, 0},    // degenerate: no data disk
        {0, 4, 65536, -1},   // unknown type
        {7, 4, 65536, -1},
        {1, 0x7fffffff, ~std::uint64_t{0}, 0x7fffffff}, // never overflows
    };
    for (const Case &c : cases)
        EXPECT_EQ(vgsmith::StripeWidthKiB(c.type, c.disks, c.chunk), c.kib) << c.type << " " << c.disks;
}

// When the stripe is over 64 KiB, the option is the stripe minus 64 KiB: 192 gives 128K, 512 gives
// 448K, 65 gives 1K. A stripe of 64 or less, or -1, gives an empty string.
TEST(MetadataSize, PaddedToTheStripe)
{
    EXPECT_EQ(vgsmith::MetadataSizeOption(192), "--metadatasize 128K");
    EXPECT_EQ(vgsmith::MetadataSizeOption(512), "--metadatasize 448K");
    EXPECT_EQ(vgsmith::MetadataSizeOption(65), "--metadatasize 1K");
    EXPECT_EQ(vgsmith::MetadataSizeOption(64), "");
    EXPECT_EQ(vgsmith::MetadataSizeOption(0), "");
    EXPECT_EQ(vgsmith::MetadataSizeOption(-1), "");
}

// LV_TO_MD maps vg2 to md3, one number higher. VG_TO_MAPPER maps /dev/vg2 to /dev/mapper/vg2-lv.
// The name needs a non-negative decimal number that fits an int, and 2147483647 has no md number
// one above it. Conversions 3 and 16 return 1 but write nothing.
TEST(PathSwitch, Conversions)
{
    struct Case {
        const char *source;
        int conversion;
        int result;
        const char *out;
    } cases[] = {
        {"/dev/vg2/lv", LVM_PATH_LV_TO_MD, 1, "/dev/md3"},
        {"/dev/vg2", LVM_PATH_VG_TO_MAPPER, 1, "/dev/mapper/vg2-lv"},
        {"/dev/md2", LVM_PATH_VG_TO_MAPPER, 0, "untouched"},
        {"/dev/vg7/lv", LVM_PATH_LV_TO_VG, 1, "/dev/vg7"},
        {"/dev/vg7", LVM_PATH_VG_TO_LV, 1, "/dev/vg7/lv"},
        {"/dev/vg7", LVM_PATH_LV_TO_VG, 0, "untouched"},
        {"/dev/vg7", LVM_PATH_LV_TO_MD, 0, "untouched"},
        {"/dev/vg", LVM_PATH_VG_TO_MAPPER, 0, "untouched"},
        {"/dev/vgx", LVM_PATH_VG_TO_MAPPER, 0, "untouched"},
        {"/dev/vg-1", LVM_PATH_VG_TO_MAPPER, 0, "untouched"},
        {"/dev/vg2147483647/lv", LVM_PATH_LV_TO_MD, 0, "untouched"}, // no md number after it
        {"/dev/vg99999999999", LVM_PATH_VG_TO_MAPPER, 0, "untouched"},
        {"/dev/vg2", 3, 1, "untouched"},
        {"/dev/vg2", 16, 1, "untouched"},
    };
    for (const Case &c : cases) {
        // Seeded so that any write shows: a result of 0 must leave "untouched" as it was.
        char buffer[64] = "untouched";
        EXPECT_EQ(LVMPathSwitch(c.source, c.conversion, buffer, sizeof(buffer)), c.result) << c.source;
        EXPECT_STREQ(buffer, c.out) << c.source;
    }
}

TEST(PathSwitch, OutputCutToTheBuffer)
{
    char buffer[16];
    memset(buffer, 'x', sizeof(buffer));
    char guard[8];
    memset(guard, 'g', sizeof(guard));
    // Only 10 of the 16 bytes are offered. "/dev/mapper/vg12-lv" is cut to 9 characters plus the
    // terminator, and byte 10 must keep its 'x'.
    EXPECT_EQ(LVMPathSwitch("/dev/vg12", LVM_PATH_VG_TO_MAPPER, buffer, 10), 1);
    EXPECT_STREQ(buffer, "/dev/mapp");
    EXPECT_EQ(buffer[10], 'x');
}

TEST(PathSwitch, BadArguments)
{
    char buffer[8];
    // The unary plus turns each captureless lambda into a plain function pointer, so all four
    // share one type in the initializer list. Each lambda breaks one argument: a null source, a
    // null buffer, a zero size or a negative size.
    for (auto call : {+[](char *b) { return LVMPathSwitch(nullptr, 8, b, 8); },
                      +[](char *) { return LVMPathSwitch("/dev/vg1", 8, nullptr, 8); },
                      +[](char *b) { return LVMPathSwitch("/dev/vg1", 8, b, 0); },
                      +[](char *b) { return LVMPathSwitch("/dev/vg1", 8, b, -5); }}) {
        // The error is cleared before each call, so ERR_BAD_PARAMETER must come from that very
        // call.
        SLIBErrorSet(0, nullptr, 0);
        EXPECT_EQ(call(buffer), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

TEST(Operands, OnlyAbsolutePathsThatFit)
{
    EXPECT_TRUE(vgsmith::IsToolOperand("/dev/md2"));
    EXPECT_FALSE(vgsmith::IsToolOperand("-ff"));
    EXPECT_FALSE(vgsmith::IsToolOperand("md2"));
    EXPECT_FALSE(vgsmith::IsToolOperand(""));
    EXPECT_FALSE(vgsmith::IsToolOperand(nullptr));
    // A length limit: "/" plus 126 characters (127 in all) passes, and 128 fails. Options such as
    // "-ff", relative names, empty strings and null also fail.
    EXPECT_TRUE(vgsmith::IsToolOperand(("/" + std::string(126, 'a')).c_str()));
    EXPECT_FALSE(vgsmith::IsToolOperand(("/" + std::string(127, 'a')).c_str()));

    EXPECT_TRUE(vgsmith::IsVgPath("/dev/vg1"));
    EXPECT_TRUE(vgsmith::IsVgPath("/dev/vgdata"));
    // A path that climbs out with ".." is not a VG path, even though it starts with /dev/vg1.
    EXPECT_FALSE(vgsmith::IsVgPath("/dev/vg1/../../etc"));
    EXPECT_FALSE(vgsmith::IsVgPath("/dev/md2"));
    EXPECT_FALSE(vgsmith::IsVgPath(nullptr));
}

} // namespace
