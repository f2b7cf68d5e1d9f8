// The SMB password hashes, the configured code page and the rotor scrambler.
#include <gtest/gtest.h>

#include <nettle/des.h>
#include <nettle/md4.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sdk/error.h>
#include <sdk/pwhash.h>

#include "sandbox_fixture.h"

namespace {

using storalis::test::SandboxFixture;

// configure writes the settings to this sandbox path, where the code-page lookup and the LM hash
// read them inside in_sandbox.
constexpr const char *kSettings = "/etc/kivoinfo.conf";
// Filler byte for output buffers; a failing call that leaves it in place wrote nothing, which is
// why an untouched hash reads as 5A repeated.
constexpr char kGuard = '\x5A';

// Upper-case hex, high nibble first, two digits per byte; for example byte 0xE6 becomes "E6".
std::string hex(const unsigned char *data, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// 16 hash bytes between guard bytes, to prove nothing is written beyond them.
struct HashOut {
    // Layout: 8 guard bytes, then 16 hash bytes, then 8 guard bytes.
    std::array<unsigned char, 32> bytes;
    HashOut() { bytes.fill(kGuard); }
    unsigned char *data() { return bytes.data() + 8; }
    std::string text() const { return hex(bytes.data() + 8, 16); }
    // Walks the 8 leading and the 8 trailing bytes in one loop, from both ends inward.
    bool guards_intact() const
    {
        for (size_t i = 0; i < 8; ++i)
            if (bytes[i] != kGuard || bytes[bytes.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
};

// A failing call yields "failed", which no hex hash can equal, so the mismatch shows up in the
// comparison.
std::string lm_hash(const char *password)
{
    HashOut out;
    if (SLIBEncodingSmbLmHash(password, out.data(), 16) != 0)
        return "failed";
    EXPECT_TRUE(out.guards_intact());
    return out.text();
}

std::string nt_hash(const char *password)
{
    HashOut out;
    if (SLIBEncodingSmbMd4Hash(password, out.data(), 16) != 0)
        return "failed";
    EXPECT_TRUE(out.guards_intact());
    return out.text();
}

// The LM hash of bytes already upper-cased and in the code page, from DES
// directly: the 56 bits of each 7-byte half, one by one, into the high seven
// bits of the 8 key bytes.
std::string lm_of_code_page_bytes(const std::string &bytes)
{
    // Shorter input is zero-padded to 14 bytes and longer input is cut at 14.
    std::array<uint8_t, 14> padded{};
    std::memcpy(padded.data(), bytes.data(), std::min<size_t>(bytes.size(), 14));
    std::array<uint8_t, 16> hash{};
    for (size_t half = 0; half < 2; ++half) {
        std::array<uint8_t, 8> key{};
        // Worked bit: bit 9 is mask 0x40 of source byte 1 and lands in key[1] under mask 0x20; the
        // lowest bit of each key byte stays zero.
        for (size_t bit = 0; bit < 56; ++bit) {
            const uint8_t byte = padded[half * 7 + bit / 8];
            if (byte & (0x80 >> (bit % 8)))
                key[bit / 7] = static_cast<uint8_t>(key[bit / 7] | (0x80 >> (bit % 7)));
        }
        des_ctx context{};
        des_set_key(&context, key.data());
        // Both halves encrypt the same fixed 8-byte text, each under its own key, filling bytes 0
        // to 7 and 8 to 15 of the hash.
        des_encrypt(&context, 8, hash.data() + half * 8, reinterpret_cast<const uint8_t *>("KGS!@#$%"));
    }
    return hex(hash.data(), hash.size());
}

std::string md4_of(const std::vector<uint8_t> &bytes)
{
    md4_ctx context{};
    md4_init(&context);
    // Nettle's MD4 runs over the whole buffer and gives a 16-byte digest, returned as hex.
    md4_update(&context, bytes.size(), bytes.data());
    std::array<uint8_t, MD4_DIGEST_SIZE> digest{};
    md4_digest(&context, digest.size(), digest.data());
    return hex(digest.data(), digest.size());
}

// UTF-16LE bytes of ASCII text.
std::vector<uint8_t> utf16le(const std::string &ascii)
{
    std::vector<uint8_t> bytes;
    // For example "ab" becomes 61 00 62 00; this holds only for ASCII characters.
    for (char c : ascii) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

class PwHashTest : public SandboxFixture {
protected:
    // Must run before in_sandbox so that the settings are in place when the call inside reads
    // them.
    void configure(const std::string &settings) { sb().write(kSettings, settings); }
};

// ---- the configured code page ----

TEST_F(PwHashTest, ConfCodePageGetReadsTheLanguageOfItsKind)
{
    struct Case {
        const char *settings;
        int kind;
        int result;
        int index;
    };
    // The cases show that comment lines are skipped, that spaces around '=' and an upper-case
    // value are accepted, that the media-service kind reads only its own key, and that an unknown,
    // empty or overlong value fails.
    static const Case cases[] = {
        {"codepage=\"enu\"\n", SLIB_CODEPAGE_WINDOWS, 0, 15},
        {"codepage=\"enu\"\n", SLIB_CODEPAGE_DOS, 0, 2},
        {"codepage=\"rus\"\n", SLIB_CODEPAGE_MAC, 0, 30},
        {"# codepage=\"ger\"\ncodepage = \"RUS\"\n", SLIB_CODEPAGE_WINDOWS, 0, 14},
        {"codepage=\"enu\"\ncodepage_mediaservice=\"trk\"\n", SLIB_CODEPAGE_MEDIA_SERVICE, 0, 17},
        {"codepage=\"enu\"\n", SLIB_CODEPAGE_MEDIA_SERVICE, -1, -7},
        {"codepage=\"xyz\"\n", SLIB_CODEPAGE_WINDOWS, -1, -7},
        {"codepage=\"\"\n", SLIB_CODEPAGE_WINDOWS, -1, -7},
        {"codepage=\"enuenuenu\"\n", SLIB_CODEPAGE_WINDOWS, -1, -7},
        {"other=\"1\"\n", SLIB_CODEPAGE_WINDOWS, -1, -7},
    };
    for (const Case &c : cases) {
        configure(c.settings);
        in_sandbox([&c] {
            // -7 is a sentinel; every failing case expects it unchanged, so a failed lookup never
            // writes the index.
            int index = -7;
            EXPECT_EQ(KIVOConfCodePageGet(c.kind, &index), c.result) << c.settings << " kind " << c.kind;
            EXPECT_EQ(index, c.index) << c.settings << " kind " << c.kind;
        });
    }
}

TEST_F(PwHashTest, ConfCodePageGetWithoutSettingsOrOutput)
{
    // With no settings file the lookup fails to open; a null output pointer is a bad parameter.
    sb().remove(kSettings);
    in_sandbox([] {
        int index = -7;
        EXPECT_EQ(KIVOConfCodePageGet(SLIB_CODEPAGE_WINDOWS, &index), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_OPEN_FAILED);
        EXPECT_EQ(KIVOConfCodePageGet(SLIB_CODEPAGE_WINDOWS, nullptr), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(index, -7);
    });
}

// ---- the LAN Manager hash ----

TEST_F(PwHashTest, LmHashPublishedValuesAndLengths)
{
    configure("codepage=\"enu\"\n");
    in_sandbox([] {
        // LM upper-cases the password, so both spellings give one hash.
        EXPECT_EQ(lm_hash("password"), "E5991052A854EFB93B16FA52F622F879");
        EXPECT_EQ(lm_hash("PassWord"), "E5991052A854EFB93B16FA52F622F879");
        EXPECT_EQ(lm_hash(""), "AAD3B435B51404EEAAD3B435B51404EE");
        // 14 characters fill both halves; a 15th is not hashed.
        const std::string fourteen = lm_of_code_page_bytes("ABCDEFGHIJKLMN");
        EXPECT_EQ(lm_hash("abcdefghijklmn"), fourteen);
        EXPECT_EQ(lm_hash("abcdefghijklmno"), fourteen);
        EXPECT_EQ(lm_hash("password"), lm_of_code_page_bytes("PASSWORD"));
    });
}

TEST_F(PwHashTest, LmHashIsOverTheConfiguredCodePage)
{
    // Upper case in the code page's published mapping: windows-1252 'É' = C9,
    // windows-1251 'Ж' = C6.
    struct Case {
        const char *language;
        const char *password;
        std::string code_page_upper;
    };
    static const Case cases[] = {
        {"enu", "café", "CAF\xC9"},
        {"ger", "\xC3\xA9t\xC3\xA9", "\xC9T\xC9"},
        {"rus", "жук", "\xC6\xD3\xCA"},
        {"rus", "пароль", "\xCF\xC0\xD0\xCE\xCB\xDC"},
        // 15 characters of two bytes each in UTF-8: the first 14 in the code page count.
        {"rus", "жжжжжжжжжжжжжжж", std::string(14, '\xC6')},
    };
    for (const Case &c : cases) {
        configure(std::string("codepage=\"") + c.language + "\"\n");
        // Each case rewrites the settings outside the sandbox and then hashes inside it.
        in_sandbox([&c] { EXPECT_EQ(lm_hash(c.password), lm_of_code_page_bytes(c.code_page_upper)) << c.password; });
    }
}

TEST_F(PwHashTest, LmHashFailures)
{
    configure("codepage=\"xyz\"\n");
    in_sandbox([] {
        HashOut out;
        // "xyz" names no code page, so hashing fails even with a buffer that is large enough.
        EXPECT_EQ(SLIBEncodingSmbLmHash("password", out.data(), 16), -1);  // no known code page
        // 15 is one byte short of the 16-byte hash.
        EXPECT_EQ(SLIBEncodingSmbLmHash("password", out.data(), 15), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(SLIBEncodingSmbLmHash(nullptr, out.data(), 16), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        // None of the three failures touched the hash bytes.
        EXPECT_EQ(out.text(), "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A");
        EXPECT_TRUE(out.guards_intact());
    });
}

// ---- the NT hash ----

TEST(SmbMd4Hash, PublishedValuesAndUTF16)
{
    EXPECT_EQ(nt_hash("password"), "88710D362516B0F75D6E48043025A8D9");
    EXPECT_EQ(nt_hash(""), "31D6CFE0D16AE931B73C59D7E0C089C0");
    // Case is kept; two- and three-byte characters are one code unit each.
    EXPECT_EQ(nt_hash("PassWord"), md4_of(utf16le("PassWord")));
    // é is U+00E9 (two UTF-8 bytes) and € is U+20AC (three UTF-8 bytes); they are hashed as E9 00
    // and AC 20.
    EXPECT_EQ(nt_hash("é€"), md4_of({0xE9, 0x00, 0xAC, 0x20}));
}

TEST(SmbMd4Hash, CharacterBeyondTheBasicPlaneIsItsSurrogatePair)
{
    // U+1F600 is D83D DE00 in UTF-16, as Windows clients hash it.
    EXPECT_EQ(nt_hash("a\xF0\x9F\x98\x80z"), md4_of({'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 'z', 0}));
}

TEST(SmbMd4Hash, AtMost127CodeUnits)
{
    const std::string long_password(200, 'x');
    // 200 characters are cut to 127 UTF-16 code units, which is 254 bytes of input to MD4.
    EXPECT_EQ(nt_hash(long_password.c_str()), md4_of(utf16le(std::string(127, 'x'))));
    // A surrogate pair that would not fit whole is left out.
    const std::string pair_at_end = std::string(126, 'x') + "\xF0\x9F\x98\x80";
    // 126 units plus a two-unit pair would make 128, over the limit, so only the 126 are hashed.
    EXPECT_EQ(nt_hash(pair_at_end.c_str()), md4_of(utf16le(std::string(126, 'x'))));
}

TEST(SmbMd4Hash, BadArguments)
{
    HashOut out;
    // A null password, a null output or a 15-byte buffer is each refused, and the guard bytes
    // survive all three.
    EXPECT_EQ(SLIBEncodingSmbMd4Hash(nullptr, out.data(), 16), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBEncodingSmbMd4Hash("password", nullptr, 16), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(SLIBEncodingSmbMd4Hash("password", out.data(), 15), -1);
    EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
    EXPECT_TRUE(out.guards_intact());
}

TEST_F(PwHashTest, Md4HashStopsAtABadSequenceWithoutLoggingThePassword)
{
    in_sandbox([] {
        // 0xFF never starts a UTF-8 sequence, and 0xC3 needs a continuation byte, which '(' is
        // not; so each hash covers only the two characters before the bad byte.
        EXPECT_EQ(nt_hash("pw\xFFsecret"), md4_of(utf16le("pw")));
        EXPECT_EQ(nt_hash("ab\xC3(cd"), md4_of(utf16le("ab")));
    });
    // The log line gives the count of characters read and shows stars in place of the password; no
    // message may contain the text after the bad byte.
    EXPECT_TRUE(logged_around("encoding_smb_md4_hash.cpp:", " Bad UTF-8 character after [2]-th character of string: [********]"))
        << all_messages();
    EXPECT_FALSE(logged_containing("secret")) << all_messages();
}

// ---- the rotor scrambler ----

std::string scrambled(const std::string &text, int size)
{
    // The buffer is size bytes plus 8 guard bytes past its end.
    std::vector<char> out(static_cast<size_t>(size) + 8, kGuard);
    EXPECT_EQ(KIVOStrCryptLen(text.data(), static_cast<int>(text.size()), out.data(), size), 0);
    // The bytes from the end of the text up to size must come back as zero.
    for (size_t i = text.size(); i < static_cast<size_t>(size); ++i)
        EXPECT_EQ(out[i], '\0') << "byte " << i << " of the rest";
    // Nothing is written at or past size.
    for (size_t i = static_cast<size_t>(size); i < out.size(); ++i)
        EXPECT_EQ(out[i], kGuard);
    return std::string(out.data(), text.size());
}

TEST(StrCrypt, RunningItOverItsOutputRestoresTheText)
{
    // Lengths on both sides of 256 exercise the second counter pinned in the next test.
    for (const size_t length : {0, 1, 255, 256, 257, 600}) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char>(1 + (i * 37) % 255);
        // The output size is one byte more than the text here and five more below, so the
        // zero-fill of the rest is checked with different amounts of room.
        const std::string once = scrambled(text, static_cast<int>(length) + 1);
        if (length > 0) {
            // The empty text has nothing to change, so only the longer texts must differ.
            EXPECT_NE(once, text) << length;
        }
        EXPECT_EQ(scrambled(once, static_cast<int>(length) + 5), text) << length;
    }
}

TEST(StrCrypt, OutputOfAFixedTextIsPinned)
{
    // Stored values are read back with these bytes: they never change.
    const std::string once = scrambled("secret", 7);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char *>(once.data()), once.size()), "EFBB8C4DB53E");
    // Past 256 bytes the second counter turns: byte 256 of a run of 'a' is not byte 0's E6.
    const std::string run = scrambled(std::string(257, 'a'), 258);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char *>(run.data()), 1), "E6");
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char *>(run.data()) + 254, 3), "4BC51D");
}

TEST(StrCrypt, TheCStringCallRoundTrips)
{
    char once[64];
    char twice[64];
    // KIVOStrCrypt works on NUL-terminated text: a zero byte in its output would cut the output
    // short, and the second pass would then restore only a prefix.
    ASSERT_EQ(KIVOStrCrypt("backup-pass", once, sizeof once), 0);
    ASSERT_EQ(std::strlen(once), std::strlen("backup-pass")) << "this fixed text scrambles without zero bytes";
    ASSERT_EQ(KIVOStrCrypt(once, twice, sizeof twice), 0);
    EXPECT_STREQ(twice, "backup-pass");
}

TEST_F(PwHashTest, StrCryptRefusesWhatDoesNotFit)
{
    in_sandbox([] {
        char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
        // "secret" needs 7 bytes with its terminator, one more than given, and the buffer is left
        // untouched.
        EXPECT_EQ(KIVOStrCrypt("secret", out, 6), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(std::string(out, 6), "xxxxxx");
        EXPECT_EQ(KIVOStrCrypt(nullptr, out, 6), -1);
        EXPECT_EQ(SLIBErrorGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(KIVOStrCrypt("secret", nullptr, 6), -1);
        // A negative length is refused.
        EXPECT_EQ(KIVOStrCryptLen("secret", -1, out, 6), -1);
    });
    // Each entry point logs its own message, naming its file and function.
    EXPECT_TRUE(logged_around("str_crypt.cpp KIVOStrCrypt(", "): wrong parameters")) << all_messages();
    EXPECT_TRUE(logged_around("str_crypt_len.cpp KIVOStrCrypt(", "): iLen is not enough!!")) << all_messages();
}

}  // namespace
