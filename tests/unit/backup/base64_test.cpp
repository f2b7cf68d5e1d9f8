// The one-line Base64 of the rsync secrets, and the fixed-salt crypt and account names beside it.
#include <string>

#include <sdk/backup.h>
#include <sdk/error.h>

#include <gtest/gtest.h>

namespace {

// One expected pair: raw input bytes and their one-line Base64 text.
struct Base64Case {
    std::string bytes;
    std::string text;
};

TEST(Base64, RoundTrips)
{
    // The cases cover each padding length. One input byte gives two "=", two bytes give one, three
    // give none. For example, "fo" is 16 bits, filled out to 18 bits as three characters plus one
    // "=".
    const Base64Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"abc", "YWJj"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x01\x80 ?>", 7), "//4BgCA/Pg=="},
    };
    for (const Base64Case &c : cases) {
        const char *text = SzBase64EncodeOneLine(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text, c.text);
        // length goes in as the capacity of out and comes back as the number of bytes decoded. The
        // longest case decodes to 7 bytes, which fits.
        char out[16] = {};
        int length = sizeof(out);
        EXPECT_EQ(Base64Decode(c.text.data(), static_cast<int>(c.text.size()), out, &length), 1) << c.text;
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.bytes) << c.text;
    }
}

TEST(Base64, EncodesUpToTheFirstZeroByteOrTheLength)
{
    // Encoding stops at the first zero byte even when the given length is longer: "abc\0def" with
    // length 7 encodes only "abc".
    EXPECT_STREQ(SzBase64EncodeOneLine("abc\0def", 7), "YWJj");
    EXPECT_STREQ(SzBase64EncodeOneLine("abcdef", 2), "YWI=");
    // 1533 bytes are 511 groups of three, which give 511 × 4 = 2044 characters. One more byte
    // starts a 512th group, needing 2048 characters, and that is refused below.
    const std::string longest(1533, 'x');
    const char *text = SzBase64EncodeOneLine(longest.c_str(), 1533);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).size(), 2044u);
    // The text of a longer input would not fit the result buffer.
    const std::string longer(1534, 'x');
    EXPECT_EQ(SzBase64EncodeOneLine(longer.c_str(), 1534), nullptr);
    EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
    // A null input and a negative length both give a null result.
    EXPECT_EQ(SzBase64EncodeOneLine(nullptr, 3), nullptr);
    EXPECT_EQ(SzBase64EncodeOneLine("abc", -1), nullptr);
}

TEST(Base64, DecodingStopsAtWhatIsNotBase64)
{
    struct Case {
        const char *text;
        int decoded;  // bytes written before decoding stopped
    } cases[] = {
        {"YWJ", 0},  {"YWJjZA", 3},   {"YW=j", 0},     {"Y===", 0}, {"YQ==YWJj", 0}, {"YWJj!A==", 3},
        {"YW Jj", 0}, {"YWJj\nYWJj", 3}, {"Y-_j", 0}, {"=WJj", 0},
    };
    // Every case returns 0, and length reports the bytes written before decoding stopped. Whole
    // groups before a bad character count ("YWJj!A==" gives 3). Blanks, line feeds, "-" and "_"
    // are not skipped or accepted.
    for (const Case &c : cases) {
        char out[16] = {};
        int length = sizeof(out);
        EXPECT_EQ(Base64Decode(c.text, static_cast<int>(std::string(c.text).size()), out, &length), 0) << c.text;
        EXPECT_EQ(length, c.decoded) << c.text;
    }
}

TEST(Base64, DecodingThatDoesNotFitFails)
{
    // A capacity of 2 is less than the 3 bytes "YWJj" holds. The call fails, length stays 2 and
    // out keeps the first two bytes. A capacity of exactly 3 succeeds.
    char out[4] = {};
    int length = 2;
    EXPECT_EQ(Base64Decode("YWJj", 4, out, &length), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(out, 2), "ab");
    length = 3;
    EXPECT_EQ(Base64Decode("YWJj", 4, out, &length), 1);
    // A null text or a null length pointer fails with 0.
    EXPECT_EQ(Base64Decode(nullptr, 4, out, &length), 0);
    EXPECT_EQ(Base64Decode("YWJj", 4, out, nullptr), 0);
}

TEST(NetBkpCryptPass, IsTheTraditionalCryptWithTheFixedSalt)
{
    char out[32];
    // Returns 0 on success. A buffer of 5 gets the first 4 characters and a terminator. A null
    // password or a negative size gives -1.
    ASSERT_EQ(KIVONetBkpCryptPass("secret", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "pefNtk9WM5pCo");
    char small[5];
    ASSERT_EQ(KIVONetBkpCryptPass("secret", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "pefN");
    EXPECT_EQ(KIVONetBkpCryptPass(nullptr, out, sizeof(out)), -1);
    EXPECT_EQ(KIVONetBkpCryptPass("secret", out, -1), -1);
}

TEST(NetBkpIsRsyncAccount, KnowsTheThreeAccountsInAnyCase)
{
    // Names match whole and without regard to case. Longer or shorter names ("roots", "adm"), the
    // empty name and null all give 0.
    for (const char *name : {"root", "ROOT", "admin", "Admin", "rsync", "RSync"})
        EXPECT_EQ(KIVONetBkpIsRsyncAccount(name), 1) << name;
    for (const char *name : {"", "roots", "rsyncd", "guest", "adm"})
        EXPECT_EQ(KIVONetBkpIsRsyncAccount(name), 0) << name;
    EXPECT_EQ(KIVONetBkpIsRsyncAccount(nullptr), 0);
}

} // namespace
