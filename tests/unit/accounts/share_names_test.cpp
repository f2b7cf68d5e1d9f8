// Share names, kinds, section names, guest access and the user-list clean-up: pure functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/share.h>

namespace {

TEST(ShareName, Rules)
{
    struct Case {
        std::string name;
        int valid;
    };
    // Up to 32 characters pass, a two-byte letter counting once; an empty name, a leading '-' or
    // space, a trailing space and any of [ ] newline = / ; fail, as does null.
    const std::vector<Case> cases = {
        {"public", 1},
        {"Public Folder_1.x-y", 1},
        {std::string(32, 'a'), 1},
        {std::string(33, 'a'), 0},
        {std::string(32, 'a').replace(0, 1, "\xc3\xa9"), 1}, // 32 characters, 33 bytes
        {"", 0},
        {"-dash", 0},
        {" lead", 0},
        {"trail ", 0},
        {"a]b", 0},
        {"a[b", 0},
        {"a\nb", 0},
        {"a=b", 0},
        {"a/b", 0},
        {"a;b", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KIVOShareNameIsValid(c.name.c_str()), c.valid) << c.name;
    EXPECT_EQ(KIVOShareNameIsValid(nullptr), 0);
}

TEST(ShareKind, EnumerationMasks)
{
    struct Case {
        const char *name;
        bool usb;
        bool sata;
    };
    // usbshare with optional trailing digits matches, also as USBShare12, while usbbackup,
    // satashare and satabackup match only in lower case; anything after the digits, as in
    // usbshare1a, makes the name other.
    const std::vector<Case> cases = {
        {"usbshare1", true, false},  {"USBShare12", true, false}, {"usbshare", true, false},
        {"usbbackup", true, false},  {"usbshare1a", false, false}, {"usbBackup", false, false},
        {"satashare", false, true},  {"satabackup", false, true}, {"SataShare", false, false},
        {"public", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KIVOShareIsUsb(c.name), c.usb ? 1 : 0) << c.name;
        EXPECT_EQ(KIVOShareIsSata(c.name), c.sata ? 1 : 0) << c.name;
        KIVOSHARE share{};
        share.szName = const_cast<char *>(c.name);
        const bool other = !c.usb && !c.sata;
        // KIVOShareDBEnumTypeMatched answers 0 for a match and -1 otherwise, the reverse sense of
        // KIVOShareIsUsb and KIVOShareIsSata; mask 7 matches each name here.
        EXPECT_EQ(KIVOShareDBEnumTypeMatched(&share, KIVO_SHARE_KIND_USB), c.usb ? 0 : -1) << c.name;
        EXPECT_EQ(KIVOShareDBEnumTypeMatched(&share, KIVO_SHARE_KIND_SATA), c.sata ? 0 : -1) << c.name;
        EXPECT_EQ(KIVOShareDBEnumTypeMatched(&share, KIVO_SHARE_KIND_OTHER), other ? 0 : -1) << c.name;
        EXPECT_EQ(KIVOShareDBEnumTypeMatched(&share, 7), 0) << c.name;
    }
    KIVOSHARE share{};
    share.szName = const_cast<char *>("public");
    // Masks 0, 8 and -1 are not a plain miss: they also set ERR_BAD_PARAMETER.
    for (int mask : {0, 8, -1}) {
        EXPECT_EQ(KIVOShareDBEnumTypeMatched(&share, mask), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    }
}

TEST(ShareSection, ReservedNames)
{
    struct Case {
        const char *name;
        int type;
    };
    // global, home and printers are reserved whatever their case, as Global and HOME show; homes,
    // printer and a trailing space are not, and null gives -1.
    for (const Case &c : std::vector<Case>{{"global", 1}, {"Global", 1}, {"HOME", 1}, {"printers", 1},
                                           {"homes", 0}, {"printer", 0}, {"global ", 0}, {"public", 0}})
        EXPECT_EQ(KIVOShareSectionTypeGet(c.name), c.type) << c.name;
    EXPECT_EQ(KIVOShareSectionTypeGet(nullptr), -1);
}

TEST(ShareSection, ParseName)
{
    struct Case {
        const char *line;
        int size;
        const char *name;
    };
    // The name runs from the first '[' to the last ']', with text before '[' skipped; a line with
    // neither is copied whole. size counts the terminator, so 4 yields the three letters abc.
    const std::vector<Case> cases = {
        {"[public]\n", 64, "public"},
        {"[a]b]  \n", 64, "a]b"},
        {"  x[pub]", 64, "pub"},
        {"no bracket", 64, "no bracket"},
        {"[abcdef]", 4, "abc"},
        {"[]", 64, ""},
    };
    for (const auto &c : cases) {
        // Prefilled so that a call leaving buf untouched would fail the check.
        char buf[64] = "junk";
        EXPECT_EQ(KIVOShareParseSectionName(c.line, buf, c.size), 0) << c.line;
        EXPECT_STREQ(buf, c.name) << c.line;
    }
    char buf[4];
    // A size of 0 or a null line is refused.
    EXPECT_EQ(KIVOShareParseSectionName("[a]", buf, 0), -1);
    EXPECT_EQ(KIVOShareParseSectionName(nullptr, buf, 4), -1);
}

TEST(ShareGuestAccess, FromConf)
{
    struct Case {
        const char *guest;
        const char *writeable;
        int fType;
    };
    // Only lowercase yes and no are read; guest no with writeable yes, any other spelling and a
    // null on either side give -1.
    const std::vector<Case> cases = {
        {"yes", "yes", KIVO_SHARE_GUEST_WRITE}, {"yes", "no", KIVO_SHARE_GUEST_READ},
        {"no", "no", KIVO_SHARE_NO_GUEST},      {"no", "yes", -1},
        {"Yes", "yes", -1},                     {"yes", "YES", -1},
        {"yes", nullptr, -1},                   {nullptr, "no", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShareFTypeGetFromConf(c.guest, c.writeable), c.fType)
            << (c.guest ? c.guest : "NULL") << "/" << (c.writeable ? c.writeable : "NULL");
}

TEST(ShareGuestAccess, ToConfFirstBitWins)
{
    struct Case {
        int fType;
        const char *guest;
        const char *writeable;
    };
    // The bits are tried from 4 down to 1 and the highest set one decides: 7 = 4|2|1 writes the
    // same as 4, and 3 = 2|1 the same as 2.
    for (const Case &c : std::vector<Case>{{4, "no", "no"}, {7, "no", "no"}, {2, "yes", "yes"}, {3, "yes", "yes"},
                                           {1, "yes", "no"}}) {
        const char *guest = nullptr;
        const char *writeable = nullptr;
        ASSERT_EQ(ShareFTypeSetToConf(c.fType, &guest, &writeable), 0) << c.fType;
        EXPECT_STREQ(guest, c.guest) << c.fType;
        EXPECT_STREQ(writeable, c.writeable) << c.fType;
    }
    const char *guest = nullptr;
    const char *writeable = nullptr;
    // 0 sets no bit and 8 none of 1, 2 or 4; both give ERR_SHARE_FILE_TYPE.
    for (int fType : {0, 8}) {
        EXPECT_EQ(ShareFTypeSetToConf(fType, &guest, &writeable), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_SHARE_FILE_TYPE);
    }
}

TEST(ShareUserList, RemoveSameUsers)
{
    struct Case {
        std::string list;
        int rc;
        std::string out;
    };
    // Duplicates and empty entries go, edited in place; rc is 1 for any non-empty list and 0 for
    // an empty one. Comparison respects case, so Alice and alice both stay, in an order not fixed.
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"alice,bob", 1, "alice,bob"},
        {"alice,alice", 1, "alice"},
        {",,alice,,", 1, "alice"},
        {"Alice,alice", 1, ""}, // both kept; order checked below
    };
    for (const auto &c : cases) {
        std::string text = c.list;
        EXPECT_EQ(RemoveSameUsers(text.data()), c.rc) << c.list;
        // The call shortens the C string in place, so the std::string is cut at the new terminator
        // before comparing.
        text.resize(std::char_traits<char>::length(text.c_str()));
        if (c.list == "Alice,alice")
            EXPECT_TRUE(text == "Alice,alice" || text == "alice,Alice") << text;
        else
            EXPECT_EQ(text, c.out) << c.list;
    }
    EXPECT_EQ(RemoveSameUsers(nullptr), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
}

} // namespace
